// The platform's X11 board window on its own, without a module around it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/window/board_window.h"
#include "tools/x_session/x_session.h"

namespace display_test {
namespace {

using picture::RgbPicture;
using x_session::all_of;
using x_session::Rgb;
using x_session::XSession;

TEST(X11BoardWindow, TitleReachesTheWindowManagerAsUtf8AndLatin1) {
    XSession probe;
    if (!probe.connected()) GTEST_SKIP() << "no X display";
    // "Ungültig – Fenster" in Windows-1252: ü is 0xFC, the en dash 0x96.
    const platform::WindowPlacement placement{"Ung\xFCltig \x96 Fenster", 10, 20, 64, 32};
    auto window = platform::open_board_window(placement);
    const auto id = static_cast<Window>(window->id());
    ASSERT_TRUE(probe.exists(id));
    EXPECT_EQ(probe.property_text(id, "_NET_WM_NAME"), "Ung\xC3\xBCltig \xE2\x80\x93 Fenster");
    EXPECT_EQ(probe.property_text(id, "WM_NAME"), "Ung\xFCltig ? Fenster");
}

TEST(X11BoardWindow, PicturesGoTopLeftAndWakeEndsAWait) {
    XSession probe;
    if (!probe.connected()) GTEST_SKIP() << "no X display";
    auto window = platform::open_board_window({"picture", 30, 40, 64, 32});
    const auto id = static_cast<Window>(window->id());
    EXPECT_EQ(window->inner_size().width, 64);
    EXPECT_EQ(window->outer_position().x, 30);
    // A picture smaller than the window: the rest stays the window's black.
    std::vector<std::uint32_t> pixels(16 * 8, 0x00FF8000);
    window->put_picture(pixels.data(), 16, 8);
    EXPECT_TRUE(probe.shows(id, [](const RgbPicture& c) {
        return all_of(c, {0, 0, 16, 8}, Rgb{255, 128, 0}) &&
               all_of(c, {16, 0, 48, 32}, Rgb{0, 0, 0});
    }));
    // A wake from another thread, before or during the wait, ends it without a size change.
    window->wake();
    EXPECT_FALSE(window->wait_event());
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        window->wake();
    });
    EXPECT_FALSE(window->wait_event());
    waker.join();
    // A size change made through the server ends the wait with true.
    probe.resize(id, 80, 50);
    EXPECT_TRUE(window->wait_event());
    EXPECT_EQ(window->inner_size().width, 80);
    EXPECT_EQ(window->inner_size().height, 50);
}

}  // namespace
}  // namespace display_test
