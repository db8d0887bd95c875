// The Windows child process as the IDE uses it, against copies of the scripted program: the
// command line gives every argument back whole, the working folder, pipe ends that no other
// child inherits, the output's waitable, the job that ends the child's own children, and the
// children started without pipes.
#include "platform/os/child_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/held_file.h"
#include "tests/stand_ins/quillon/scripted_copies.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::ChildProcess;

namespace {

constexpr auto kPatience = 5s;

// Everything the child writes until its output ends (or the patience runs out).
std::string read_all(ChildProcess& child) {
    std::string out;
    char buffer[4096];
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        const long n = child.read_some(buffer, sizeof buffer, 100ms);
        if (n == 0) break;
        if (n > 0) out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// A path as a script word: its backslashes escaped.
std::string script_text(const std::string& path) {
    std::string text;
    for (const char c : path) {
        if (c == '\\') text += '\\';
        text += c;
    }
    return text;
}

bool is_set(platform::Waitable waitable, DWORD wait_ms = 0) {
    return WaitForSingleObject(reinterpret_cast<HANDLE>(waitable), wait_ms) == WAIT_OBJECT_0;
}

class WindowsChildProcess : public ::testing::Test {
  protected:
    std::string program(const fs::path& name, const std::string& script) {
        return stand_in::scripted(folder_, name, script);
    }
    // A program that took `name` with its script's "hold" has ended: the file is free.
    bool released(const std::string& name) const {
        return platform::HeldFile::take((folder_.path() / name).string()).writable();
    }
    bool wait_until(const std::function<bool()>& condition) const {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        return condition();
    }
    test_support::ScratchFolder folder_{"child"};
};

}  // namespace

TEST_F(WindowsChildProcess, ArgumentsWithBlanksQuotesAndBackslashesArriveWhole) {
    const std::string echo = program("echo.exe", "say {args}\n");
    const std::vector<std::vector<std::string>> cases = {
        {"plain", "two words", ""},
        {"quote\"inside", "\"quoted\"", "\""},
        {"trailing\\", "C:\\with blank\\", "\\\\server\\share\\"},
        {"backslashes\\\\\"then quote", "a\\\\b", "\\\"", "tab\there"},
        {"/STANDBY", "-o", "C:\\PB_DebuggerOutput.txt"},
    };
    for (const auto& arguments : cases) {
        const auto child = ChildProcess::start_piped({echo, arguments, {}});
        ASSERT_TRUE(child);
        std::string expected;
        for (const std::string& argument : arguments) expected += argument + "|";
        EXPECT_EQ(read_all(*child), expected) << arguments[0];
        EXPECT_EQ(child->wait_for_exit(kPatience), 0);
    }
}

TEST_F(WindowsChildProcess, RunsInItsWorkingFolderAndGivesItsExitCode) {
    const fs::path where = folder_.path() / "two words";
    fs::create_directories(where);
    const auto child =
        ChildProcess::start_piped({program("cwd.exe", "say {cwd}\nexit 3\n"), {}, where.string()});
    ASSERT_TRUE(child);
    EXPECT_EQ(read_all(*child), where.string());
    EXPECT_EQ(child->wait_for_exit(kPatience), 3);
    EXPECT_FALSE(ChildProcess::start_piped(
        {program("none.exe", ""), {}, (folder_.path() / "no such folder").string()}))
        << "a working folder that is not there";
    EXPECT_FALSE(ChildProcess::start_piped({(folder_.path() / "absent.exe").string(), {}, {}}));
}

// Each child's pipes are its own: a second child started meanwhile holds no end of the
// first's input, so closing it is the first child's end of input at once.
TEST_F(WindowsChildProcess, PipesAreNotInheritedByASecondChild) {
    const auto first =
        ChildProcess::start_piped({program("first.exe", "drain\nsay ended\n"), {}, {}});
    const auto second = ChildProcess::start_piped({program("second.exe", "sleep 20000\n"), {}, {}});
    ASSERT_TRUE(first && second);
    first->close_input();
    char buffer[16] = {};
    const long n = first->read_some(buffer, sizeof buffer, 3s);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "ended")
        << "the first child still waits for input";
    second->terminate();
}

// The waitable is set while output waits and once the output has ended, and not otherwise.
TEST_F(WindowsChildProcess, WaitableFollowsTheOutput) {
    const auto child =
        ChildProcess::start_piped({program("talk.exe", "read\nsay hello\\n\nread\n"), {}, {}});
    ASSERT_TRUE(child);
    const platform::Waitable waitable = child->output_waitable();
    ASSERT_NE(waitable, platform::kNoWaitable);
    EXPECT_FALSE(is_set(waitable, 200)) << "nothing written yet";
    EXPECT_EQ(child->bytes_waiting(), 0u);

    ASSERT_TRUE(child->write("go\n"));
    ASSERT_TRUE(is_set(waitable, 5000)) << "the answer did not set it";
    EXPECT_TRUE(is_set(waitable)) << "it stays set until read";
    char buffer[16];
    ASSERT_EQ(child->read_some(buffer, sizeof buffer, 1s), 6);
    EXPECT_EQ(std::string(buffer, 6), "hello\n");
    EXPECT_FALSE(is_set(waitable, 100)) << "all was read";
    EXPECT_FALSE(child->output_ended());

    child->close_input();  // the child reads its end and ends
    ASSERT_TRUE(is_set(waitable, 5000)) << "the end did not set it";
    EXPECT_EQ(child->read_some(buffer, sizeof buffer, 1s), 0);
    EXPECT_TRUE(child->output_ended());
    EXPECT_EQ(child->wait_for_exit(kPatience), 0);
}

// What the child started itself ends with it (a compiler's assembler, say).
TEST_F(WindowsChildProcess, TerminateEndsTheChildsOwnChildren) {
    const std::string grandchild =
        program("grandchild.exe", "hold grandchild.lock\ntouch ready\nsleep 30000\n");
    const auto child = ChildProcess::start_piped(
        {program("parent.exe", "spawn " + script_text(grandchild) + "\nsleep 30000\n"),
         {},
         folder_.path().string()});
    ASSERT_TRUE(child);
    ASSERT_TRUE(wait_until([&] { return fs::exists(folder_.path() / "ready"); }))
        << "the grandchild did not start";
    EXPECT_FALSE(released("grandchild.lock"));
    child->terminate();
    EXPECT_FALSE(child->running());
    EXPECT_EQ(child->wait_for_exit(0ms), 137);
    EXPECT_TRUE(wait_until([&] { return released("grandchild.lock"); }))
        << "the grandchild outlived its parent";
}

TEST_F(WindowsChildProcess, StartsWithoutPipes) {
    const std::string marker = program("marker.exe", "append marks.txt {args}\\n\n");
    ASSERT_TRUE(platform::run_and_wait({marker, {"waited"}, folder_.path().string()}));
    EXPECT_EQ(test_support::read_file(folder_.path() / "marks.txt"), "waited|\n")
        << "written before run_and_wait returned";
    ASSERT_TRUE(platform::start_detached({marker, {"left alone"}, folder_.path().string()}));
    EXPECT_TRUE(wait_until([&] {
        return test_support::read_file(folder_.path() / "marks.txt") == "waited|\nleft alone|\n";
    }));
    const std::string absent = (folder_.path() / "absent.exe").string();
    EXPECT_FALSE(platform::run_and_wait({absent, {}, {}}));
    EXPECT_FALSE(platform::start_detached({absent, {}, {}}));
}
