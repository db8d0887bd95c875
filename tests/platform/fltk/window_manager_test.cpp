// What a program asks of the window manager about its FLTK windows, read back from the test's X
// server: the frame hints, the exact place, the native id, unmapping, and the EWMH state and
// requests. The test stands in for a window manager where one is needed (the bare server has
// none), so it runs alone.
// clang-format off
// GoogleTest before Xlib, whose macros (None among them) it would otherwise meet.
#include <gtest/gtest.h>
// clang-format on

#include "platform/fltk/window_manager.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <X11/Xatom.h>

#include <memory>
#include <vector>

#include "tools/x_session/x_session.h"

namespace {

using namespace std::chrono_literals;

// Each test gets a window that is shown, has its native id, and is viewable on the server;
// TearDown then hides it and undoes anything a test did to the root window.
class WindowManagerTest : public ::testing::Test {
  protected:
    // The id is read only after show() and pump(), because a window that was never shown has id 0.
    // The wait for viewable lets every test start from a mapped window.
    void SetUp() override {
        ASSERT_TRUE(x_.connected());
        window_ = std::make_unique<Fl_Window>(60, 60, 200, 120, "Fensterverwalter-Test");
        window_->end();
        window_->show();
        pump();
        id_ = static_cast<Window>(platform::native_window_id(*window_));
        ASSERT_NE(id_, 0u);
        ASSERT_TRUE(x_session::wait_until([&] { return x_.viewable(id_); }, 5s));
    }
    void TearDown() override {
        // A stand-in window manager must not outlive its test.
        if (x_.connected()) {
            // Deleting the check property undoes AWindowManagerIsOneThatAnnouncesItself, and
            // clearing the root's event mask drops the SubstructureRedirect that
            // AMaximizeRequestReachesTheWindowManager took, so the next test again meets a bare
            // server.
            XDeleteProperty(x_.display(), root(), x_.atom("_NET_SUPPORTING_WM_CHECK"));
            XSelectInput(x_.display(), root(), NoEventMask);
            XSync(x_.display(), False);
        }
        if (window_) window_->hide();
        Fl::check();
    }

    // The order matters: Fl::check lets FLTK act on what is queued, flush_window_requests sends
    // the platform layer's pending requests, and XSync waits until the server has handled them
    // all, so reads made afterwards see the result.
    void pump() {
        Fl::check();
        platform::flush_window_requests();
        XSync(x_.display(), False);
    }
    Window root() const { return DefaultRootWindow(x_.display()); }
    // Replaces the property with a list of 32-bit atoms; an empty vector leaves the property
    // present with zero items rather than deleting it. XSync makes sure the server holds the new
    // value before the code under test reads it.
    void set_atoms(Window w, const char* property, const std::vector<Atom>& atoms) {
        XChangeProperty(x_.display(), w, x_.atom(property), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()),
                        static_cast<int>(atoms.size()));
        XSync(x_.display(), False);
    }

    x_session::XSession x_;
    std::unique_ptr<Fl_Window> window_;
    Window id_ = 0;
};

TEST_F(WindowManagerTest, FramePartsBecomeMotifHints) {
    constexpr long kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncClose = 32;
    constexpr long kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16,
                   kDecorMinimize = 32;
    // Every case expects a border, a title and the move function, whatever parts are asked for.
    constexpr long kBare = kDecorBorder | kDecorTitle;
    struct Case {
        platform::FrameParts parts;
        long functions, decorations;
    };
    const Case cases[] = {
        {{}, kFuncMove, kBare},
        {{.close_box = true}, kFuncMove | kFuncClose, kBare},
        {{.sizing = true}, kFuncMove | kFuncResize, kBare | kDecorResize},
        {{.minimize_box = true}, kFuncMove | kFuncMinimize, kBare | kDecorMinimize},
        {{.system_menu = true}, kFuncMove, kBare | kDecorMenu},
        {{true, true, true, true},
         kFuncMove | kFuncClose | kFuncResize | kFuncMinimize,
         kBare | kDecorResize | kDecorMinimize | kDecorMenu},
    };
    for (const Case& c : cases) {
        platform::set_frame_parts(*window_, c.parts);
        pump();
        std::vector<long> hints;
        // This polls for up to 2 s. On a timeout the checks below report the last value read
        // instead of failing here.
        x_session::wait_until(
            [&] {
                hints = x_.property_longs(id_, "_MOTIF_WM_HINTS");
                return hints.size() == 5 && hints[1] == c.functions && hints[2] == c.decorations;
            },
            2s);
        // This is an ASSERT rather than an EXPECT because hints[1] and hints[2] are indexed just
        // below.
        ASSERT_EQ(hints.size(), 5u);
        EXPECT_EQ(hints[0], 3) << "functions and decorations given";
        EXPECT_EQ(hints[1], c.functions);
        EXPECT_EQ(hints[2], c.decorations);
    }
}

TEST_F(WindowManagerTest, APlacedWindowIsExactlyWhereAsked) {
    // Looking the window up by its title on the server must give the same id that native_window_id
    // returned.
    EXPECT_EQ(x_.find_window("Fensterverwalter-Test"), id_);
    platform::place_window(*window_, 123, 77);
    pump();
    EXPECT_TRUE(x_session::wait_until(
        [&] {
            const x_session::Rect g = x_.geometry(id_);
            return g.x == 123 && g.y == 77;
        },
        5s));
}

TEST_F(WindowManagerTest, AWindowNotShownHasNoNativeId) {
    Fl_Window hidden(10, 10, 50, 50, "verborgen");
    hidden.end();
    EXPECT_EQ(platform::native_window_id(hidden), 0u);
}

TEST_F(WindowManagerTest, AnUnmappedWindowIsOffTheScreenUntilMappedAgain) {
    // flush_window_requests is enough here without the FLTK check. The server's viewable state is
    // awaited first, and then the platform's own view is checked against it.
    EXPECT_FALSE(platform::window_off_screen(*window_));
    platform::set_window_mapped(*window_, false);
    platform::flush_window_requests();
    EXPECT_TRUE(x_session::wait_until([&] { return !x_.viewable(id_); }, 5s));
    EXPECT_TRUE(platform::window_off_screen(*window_));
    platform::set_window_mapped(*window_, true);
    platform::flush_window_requests();
    EXPECT_TRUE(x_session::wait_until([&] { return x_.viewable(id_); }, 5s));
    EXPECT_FALSE(platform::window_off_screen(*window_));
}

// The bare server has no window manager, so the test announces one itself. It sets only the root's
// property, pointing at its own window.
TEST_F(WindowManagerTest, AWindowManagerIsOneThatAnnouncesItself) {
    EXPECT_FALSE(platform::window_manager_running()) << "the bare server has none";
    const Window check = id_;  // any window will do as the manager's check window
    XChangeProperty(x_.display(), root(), x_.atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
    XSync(x_.display(), False);
    EXPECT_TRUE(platform::window_manager_running());
}

TEST_F(WindowManagerTest, MaximizedMeansBothDirectionsInTheWindowState) {
    const Atom vert = x_.atom("_NET_WM_STATE_MAXIMIZED_VERT");
    const Atom horz = x_.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    const Atom above = x_.atom("_NET_WM_STATE_ABOVE");
    struct Case {
        std::vector<Atom> state;
        bool maximized;
    };
    const Case cases[] = {
        {{}, false},
        {{vert}, false},
        {{horz, above}, false},
        {{vert, horz}, true},
        {{above, horz, vert}, true},
    };
    // Each case replaces the whole property, so cases never accumulate. Maximized holds only when
    // both directions are present; order and other atoms do not matter.
    for (const Case& c : cases) {
        set_atoms(id_, "_NET_WM_STATE", c.state);
        EXPECT_EQ(platform::wm_maximized(*window_), c.maximized) << c.state.size() << " atoms";
    }
}

TEST_F(WindowManagerTest, AMaximizeRequestReachesTheWindowManager) {
    // The test is the window manager: it takes the requests sent to the root window.
    XSelectInput(x_.display(), root(), SubstructureRedirectMask);
    XSync(x_.display(), False);
    // Each request must arrive as a ClientMessage on the window, with data.l[0] set to 1 to turn
    // maximizing on and 0 to turn it off, followed by the vertical and horizontal maximize atoms.
    // XCheckTypedEvent does not block, so wait_until polls it.
    for (const bool on : {true, false}) {
        platform::request_wm_maximized(*window_, on);
        XEvent event{};
        ASSERT_TRUE(x_session::wait_until(
            [&] { return XCheckTypedEvent(x_.display(), ClientMessage, &event); }, 5s));
        EXPECT_EQ(event.xclient.window, id_);
        EXPECT_EQ(event.xclient.message_type, x_.atom("_NET_WM_STATE"));
        EXPECT_EQ(event.xclient.data.l[0], on ? 1 : 0);
        EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[1]),
                  x_.atom("_NET_WM_STATE_MAXIMIZED_VERT"));
        EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[2]),
                  x_.atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
}

}  // namespace
