// The global keyboard snapshot against a real X server: keys held through XTEST, letters found
// through the layout that is active now.

// clang-format off
// GoogleTest first: Xlib's macros (None, Bool) would change its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

#include "platform/window/global_keyboard.h"

#include <thread>

#include "tools/x_session/x_session.h"

namespace {

using namespace std::chrono_literals;

// Far longer than a layout change takes to reach another connection of the same server.
constexpr auto kLayoutChangeLimit = 5s;

class GlobalKeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!x_.connected()) GTEST_SKIP() << "needs an X display";
        keyboard_ = std::make_unique<platform::GlobalKeyboard>();
    }
    std::vector<bool> held_while_down(const std::string& key,
                                      const std::vector<std::string>& names) {
        x_.key_down(key);
        std::this_thread::sleep_for(20ms);
        auto held = keyboard_->read(names).held;
        x_.key_up(key);
        return held;
    }
    x_session::XSession x_;
    std::unique_ptr<platform::GlobalKeyboard> keyboard_;
};

TEST_F(GlobalKeyboardTest, SeesHeldKeysWhateverWindowHasTheFocus) {
    const std::vector<std::string> names = {"a", "q", "7", "space", "Return", "Left", "Escape"};
    EXPECT_EQ(keyboard_->read(names).held, std::vector<bool>(names.size(), false));
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<bool> want(names.size(), false);
        want[i] = true;
        EXPECT_EQ(held_while_down(names[i], names), want) << names[i];
    }
    EXPECT_EQ(keyboard_->read({"no such key"}).held, std::vector<bool>{false});
    EXPECT_GT(keyboard_->screen_width(), 0);
}

TEST_F(GlobalKeyboardTest, LettersFollowTheLayoutWhenItChanges) {
    Display* d = x_.display();
    const KeyCode y_key = XKeysymToKeycode(d, XK_y), z_key = XKeysymToKeycode(d, XK_z);
    ASSERT_NE(y_key, 0);
    ASSERT_NE(z_key, 0);
    keyboard_->read({"y"});  // the table is built for the old layout first
    // Swap the two keys, as a German layout has them.
    auto set_key = [&](KeyCode code, KeySym lower, KeySym upper) {
        KeySym syms[2] = {lower, upper};
        XChangeKeyboardMapping(d, code, 2, syms, 1);
    };
    set_key(y_key, XK_z, XK_Z);
    set_key(z_key, XK_y, XK_Y);
    XSync(d, False);
    auto held_with = [&](KeyCode code) {
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(20ms);
        auto held = keyboard_->read({"y", "z"}).held;
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
        return held;
    };
    // The key that now carries "y" is the one that carried "z" before. The snapshot's own
    // connection learns of the change by an event, so it is asked until it follows.
    std::vector<bool> with_old_z;
    x_session::wait_until(
        [&] {
            with_old_z = held_with(z_key);
            return with_old_z == std::vector<bool>{true, false};
        },
        kLayoutChangeLimit);
    const auto with_old_y = held_with(y_key);
    set_key(y_key, XK_y, XK_Y);
    set_key(z_key, XK_z, XK_Z);
    XSync(d, False);
    EXPECT_EQ(with_old_z, (std::vector<bool>{true, false}));
    EXPECT_EQ(with_old_y, (std::vector<bool>{false, true}));
}

// Keys tapped between two readings: down and up again before the next one looks.
TEST_F(GlobalKeyboardTest, KeysTappedBetweenReadingsArePressesInTheirOrder) {
    const std::vector<std::string> names = {"a", "s", "3", "space", "Return"};
    keyboard_->read(names);  // forgets whatever came before
    auto tap = [&](const std::string& key) {
        x_.key_down(key);
        std::this_thread::sleep_for(5ms);
        x_.key_up(key);
    };
    // "b" is no key the reading asks for: its press is not reported.
    for (const char* key : {"s", "3", "b", "a", "3", "space", "Return"}) tap(key);
    XSync(x_.display(), False);
    std::this_thread::sleep_for(20ms);
    const auto tapped = keyboard_->read(names);
    EXPECT_EQ(tapped.held, std::vector<bool>(names.size(), false));
    EXPECT_EQ(tapped.pressed, (std::vector<int>{1, 2, 0, 2, 3, 4}));
    EXPECT_TRUE(keyboard_->read(names).pressed.empty()) << "each press is reported once";

    // A key held across readings is one press, however long the server repeats it.
    x_.key_down("a");
    std::this_thread::sleep_for(700ms);
    const auto first = keyboard_->read(names);
    std::this_thread::sleep_for(100ms);
    const auto second = keyboard_->read(names);
    x_.key_up("a");
    EXPECT_EQ(first.pressed, std::vector<int>{0});
    EXPECT_TRUE(first.held[0]);
    EXPECT_TRUE(second.pressed.empty());
    EXPECT_TRUE(second.held[0]);
}

}  // namespace
