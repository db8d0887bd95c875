// The program itself under X: started without parameters it opens its window; menu items
// chosen with the mouse and keyboard (XTEST through xdotool) open the requester with its
// title, and a save before any load the error box. Runs alone: it moves the pointer and
// types keys on the shared X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "x_windows.h"

extern char** environ;

namespace pixlane {
namespace {

class ProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!have_display()) GTEST_SKIP() << "no X display";
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        char* argv[] = {const_cast<char*>(PIXLANE_PROGRAM), nullptr};
        ASSERT_EQ(posix_spawn(&pid_, PIXLANE_PROGRAM, nullptr, nullptr, argv, environ), 0);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (display_) XCloseDisplay(display_);
    }
    void click(Window w, int x, int y) {
        const std::string cmd = "xdotool mousemove --window " + std::to_string(w) + " " +
                                std::to_string(x) + " " + std::to_string(y) + " click 1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Opens menu number `menu` (0..5) with a click on the first title, walks right with the
    // arrow keys and picks the first or second item.
    void choose(Window w, int menu, int item) {
        click(w, 20, 12);
        std::this_thread::sleep_for(200ms);
        std::string keys;
        for (int i = 0; i < menu; ++i) keys += " Right";
        keys += item == 0 ? " Down" : " Down Down";
        keys += " Return";
        ASSERT_EQ(std::system(("xdotool key --delay 60" + keys).c_str()), 0);
    }
    // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
    void close_window(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &e);
        XFlush(display_);
    }
    // The program's exit status once it has ended within the limit, or -1.
    int wait_for_exit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    Display* display_ = nullptr;
    pid_t pid_ = 0;
};

TEST_F(ProgramTest, OpensItsWindowAndAnswersTheMenus) {
    const Window w = wait_for_window(display_, "Pixlane v1.00", 10s);
    ASSERT_NE(w, 0u) << "no window titled Pixlane v1.00";
    std::this_thread::sleep_for(500ms);  // mapped is not yet drawn and listening
    XWindowAttributes a;
    XGetWindowAttributes(display_, w, &a);
    EXPECT_EQ(a.width, 480);
    EXPECT_EQ(a.height, 165);

    choose(w, 3, 0);  // RAW-Bilder / Laden
    const Window requester = wait_for_window(display_,
                                             "RAW-Bild zum \xC3\xB6"
                                             "ffnen ausw\xC3\xA4hlen",
                                             5s);
    EXPECT_NE(requester, 0u) << "no requester with the load title";
    if (requester) {
        // Cancelled: the requester goes, nothing else happens.
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
        for (int i = 0; i < 100 && find_window(display_,
                                               "RAW-Bild zum \xC3\xB6"
                                               "ffnen ausw\xC3\xA4hlen");
             ++i)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(find_window(display_,
                              "RAW-Bild zum \xC3\xB6"
                              "ffnen ausw\xC3\xA4hlen"),
                  0u);
        EXPECT_EQ(find_window(display_, "Fehler"), 0u);
    }

    choose(w, 0, 1);  // BMP-Bilder / Speichern, before any load
    const Window box = wait_for_window(display_, "Fehler", 5s);
    EXPECT_NE(box, 0u) << "no error box";
}

TEST_F(ProgramTest, EscapeLeavesTheWindowOpenClosingEndsTheProgram) {
    const Window w = wait_for_window(display_, "Pixlane v1.00", 10s);
    ASSERT_NE(w, 0u);
    std::this_thread::sleep_for(500ms);
    click(w, 240, 100);
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    EXPECT_EQ(wait_for_exit(500ms), -1) << "Escape ended the program";
    close_window(w);
    EXPECT_EQ(wait_for_exit(5s), 0);
}

}  // namespace
}  // namespace pixlane
