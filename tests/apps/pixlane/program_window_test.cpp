// The program itself under X: started without parameters it opens its window; menu items
// chosen with the mouse and keyboard (XTEST through xdotool) open the requester with its
// title, and a save before any load the error box. Runs alone: it moves the pointer and
// types keys on the shared X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tools/x_session/x_session.h"

extern char** environ;

namespace pixlane {
namespace {

using namespace std::chrono_literals;

class ProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!x_.connected()) GTEST_SKIP() << "no X display";
        char* argv[] = {const_cast<char*>(PIXLANE_PROGRAM), nullptr};
        ASSERT_EQ(posix_spawn(&pid_, PIXLANE_PROGRAM, nullptr, nullptr, argv, environ), 0);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // At (x, y) inside the window.
    void click(Window w, int x, int y) {
        const x_session::Rect r = x_.geometry(w);
        x_.click(r.x + x, r.y + y);
    }
    // Opens menu number `menu` (0..5) with a click on the first title, walks right with the
    // arrow keys and picks the first or second item.
    void choose(Window w, int menu, int item) {
        click(w, 20, 12);
        std::this_thread::sleep_for(200ms);
        for (int i = 0; i < menu; ++i) x_.key("Right");
        for (int i = 0; i <= item; ++i) x_.key("Down");
        x_.key("Return");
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
    x_session::XSession x_;
    pid_t pid_ = 0;
};

TEST_F(ProgramTest, OpensItsWindowAndAnswersTheMenus) {
    const Window w = x_.wait_for_window("Pixlane v1.00", 10s);
    ASSERT_NE(w, 0u) << "no window titled Pixlane v1.00";
    std::this_thread::sleep_for(500ms);  // mapped is not yet drawn and listening
    EXPECT_EQ(x_.geometry(w).width, 480);
    EXPECT_EQ(x_.geometry(w).height, 165);

    choose(w, 3, 0);  // RAW-Bilder / Laden
    const Window requester = x_.wait_for_window(
        "RAW-Bild zum \xC3\xB6"
        "ffnen ausw\xC3\xA4hlen",
        5s);
    EXPECT_NE(requester, 0u) << "no requester with the load title";
    if (requester) {
        // Cancelled: the requester goes, nothing else happens.
        x_.key("Escape");
        x_.wait_until_gone(
            "RAW-Bild zum \xC3\xB6"
            "ffnen ausw\xC3\xA4hlen",
            2s);
        EXPECT_EQ(x_.find_window("RAW-Bild zum \xC3\xB6"
                                 "ffnen ausw\xC3\xA4hlen"),
                  0u);
        EXPECT_EQ(x_.find_window("Fehler"), 0u);
    }

    choose(w, 0, 1);  // BMP-Bilder / Speichern, before any load
    const Window box = x_.wait_for_window("Fehler", 5s);
    EXPECT_NE(box, 0u) << "no error box";
}

TEST_F(ProgramTest, EscapeLeavesTheWindowOpenClosingEndsTheProgram) {
    const Window w = x_.wait_for_window("Pixlane v1.00", 10s);
    ASSERT_NE(w, 0u);
    std::this_thread::sleep_for(500ms);
    click(w, 240, 100);
    x_.key("Escape");
    EXPECT_EQ(wait_for_exit(500ms), -1) << "Escape ended the program";
    x_.close_request(w);
    EXPECT_EQ(wait_for_exit(5s), 0);
}

// A conversion starts without the window system: the program itself links no window
// library, and its window is a program of its own that it becomes only without parameters.
TEST(ProgramFiles, ConvertingLoadsNoWindowLibrary) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(PIXLANE_PROGRAM), nullptr};
    // The dynamic loader lists what the program would load, and runs nothing.
    char trace[] = "LD_TRACE_LOADED_OBJECTS=1";
    char* env[] = {trace, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, PIXLANE_PROGRAM, &actions, nullptr, argv, env), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string listed;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) listed.append(buffer, n);
    close(out[0]);
    waitpid(pid, nullptr, 0);
    ASSERT_NE(listed.find("libjpeg"), std::string::npos) << listed;
    for (const char* window_library : {"libfltk", "libX11", "libXft", "libfontconfig"})
        EXPECT_EQ(listed.find(window_library), std::string::npos) << window_library;
}

}  // namespace
}  // namespace pixlane
