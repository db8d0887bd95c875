// Child processes started as the programs start them: real programs on real pipes, their exit
// codes, programs that cannot start, the working folder, and the starts without pipes.
#include "platform/os/child_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

using namespace std::chrono_literals;
using platform::ChildProcess;
using platform::Command;
using test_support::ScratchFolder;
namespace fs = std::filesystem;

// Long enough for any of these small programs on a loaded machine; they end far sooner.
constexpr auto kEnds = 10s;
// How long a test waits to see that something does not happen.
constexpr auto kBriefly = 100ms;
// A shell's exit code for a process that a signal ended.
constexpr int kSignalled = 128;

// Everything the child writes until its output ends; nullopt when it stalls.
std::optional<std::string> read_to_end(ChildProcess& child) {
    std::string output;
    char chunk[256];
    for (;;) {
        const long count = child.read_some(chunk, sizeof chunk, kEnds);
        if (count == 0) return output;
        if (count < 0) return std::nullopt;
        output.append(chunk, static_cast<size_t>(count));
    }
}

TEST(ChildProcess, PipesArgumentsAndExitCodes) {
    struct Case {
        const char* name;
        Command command;
        std::string input;
        std::string output;
        int exit_code;
    };
    const std::vector<Case> cases = {
        {"input comes back", {"/bin/cat", {}, {}}, "one\ntwo\n", "one\ntwo\n", 0},
        {"arguments reach it unchanged, no shell reads them",
         {"/usr/bin/printf", {"%s|", "a b", "$HOME", "*", ""}, {}},
         "",
         "a b|$HOME|*||",
         0},
        {"exit code", {"/bin/sh", {"-c", "printf gone; exit 3"}, {}}, "", "gone", 3},
        {"ended by a signal",
         {"/bin/sh", {"-c", "kill -TERM $$"}, {}},
         "",
         "",
         kSignalled + SIGTERM},
        {"output larger than a pipe holds",
         {"/bin/sh", {"-c", "head -c 200000 /dev/zero"}, {}},
         "",
         std::string(200000, '\0'),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto child = ChildProcess::start_piped(c.command);
        ASSERT_TRUE(child);
        EXPECT_GT(child->id(), 0);
        EXPECT_GE(child->output_waitable(), 0);
        EXPECT_TRUE(child->write(c.input));
        child->close_input();
        EXPECT_EQ(read_to_end(*child), c.output);
        EXPECT_TRUE(child->output_ended());
        EXPECT_EQ(child->wait_for_exit(kEnds), c.exit_code);
        EXPECT_FALSE(child->running());
        // Asked again, the ended process still tells its code.
        EXPECT_EQ(child->wait_for_exit(0ms), c.exit_code);
    }
}

TEST(ChildProcess, ProgramsThatCannotStart) {
    ScratchFolder folder("child-process");
    const fs::path not_executable = folder.path() / "plain.txt";
    test_support::write_file(not_executable, "echo never\n");
    ::chmod(not_executable.c_str(), 0644);
    const std::vector<std::string> programs = {
        (folder.path() / "missing").string(), not_executable.string(),
        folder.path().string(),  // a folder
    };
    // The working folder is missing: nothing may start there.
    const std::vector<Command> commands = {
        {programs[0], {}, {}},
        {programs[1], {}, {}},
        {programs[2], {}, {}},
        {"/bin/true", {}, (folder.path() / "no such folder").string()},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.program + " in '" + command.working_directory + "'");
        EXPECT_EQ(ChildProcess::start_piped(command), nullptr);
        EXPECT_FALSE(platform::start_detached(command));
        EXPECT_FALSE(platform::run_and_wait(command));
    }
}

TEST(ChildProcess, RunsInItsWorkingFolder) {
    ScratchFolder folder("child-process");
    const std::string here = fs::canonical(folder.path()).string();
    for (const auto& [working_directory, expected] :
         std::vector<std::pair<std::string, std::string>>{
             {here, here}, {"/", "/"}, {"", fs::current_path().string()}}) {
        SCOPED_TRACE("'" + working_directory + "'");
        const auto child = ChildProcess::start_piped({"/bin/pwd", {"-P"}, working_directory});
        ASSERT_TRUE(child);
        EXPECT_EQ(read_to_end(*child), expected + "\n");
        EXPECT_EQ(child->wait_for_exit(kEnds), 0);
    }
}

// A program named relative to our folder is found there, even when it runs in another.
TEST(ChildProcess, RelativeProgramIsFoundFromOurFolder) {
    ScratchFolder folder("child-process");
    folder.program("where.sh", "pwd -P\n");
    const fs::path ours = fs::current_path();
    fs::current_path(folder.path());
    const auto child = ChildProcess::start_piped({"./where.sh", {}, "/"});
    fs::current_path(ours);
    ASSERT_TRUE(child);
    EXPECT_EQ(read_to_end(*child), "/\n");
    EXPECT_EQ(child->wait_for_exit(kEnds), 0);
}

TEST(ChildProcess, WaitsForTheEndOnlyAsLongAsAsked) {
    // cat runs until its input ends.
    const auto child = ChildProcess::start_piped({"/bin/cat", {}, {}});
    ASSERT_TRUE(child);
    EXPECT_EQ(child->wait_for_exit(kBriefly), std::nullopt);
    EXPECT_TRUE(child->running());
    char byte = 0;
    EXPECT_EQ(child->read_some(&byte, 1, kBriefly), -1) << "nothing was written";
    EXPECT_EQ(child->bytes_waiting(), 0u);
    EXPECT_FALSE(child->output_ended());

    ASSERT_TRUE(child->write("ab"));
    ASSERT_EQ(child->read_some(&byte, 1, kEnds), 1);
    EXPECT_EQ(byte, 'a');
    child->close_input();
    EXPECT_EQ(child->wait_for_exit(kEnds), 0);
    // What the process wrote is still there after its end, and only then the output ends.
    EXPECT_EQ(child->bytes_waiting(), 1u);
    EXPECT_FALSE(child->output_ended());
    EXPECT_EQ(read_to_end(*child), "b");
    EXPECT_TRUE(child->output_ended());
}

TEST(ChildProcess, TerminateEndsItAtOnce) {
    const auto child = ChildProcess::start_piped({"/bin/cat", {}, {}});
    ASSERT_TRUE(child);
    child->terminate();
    EXPECT_FALSE(child->running());
    EXPECT_EQ(child->wait_for_exit(0ms), kSignalled + SIGKILL);
    EXPECT_EQ(child->output_waitable(), platform::kNoWaitable);
    EXPECT_TRUE(child->output_ended());
    EXPECT_FALSE(child->write("x"));
}

// A program that has gone while we write must not take the writer with it (no SIGPIPE).
TEST(ChildProcess, WritingToAnEndedProgramFails) {
    const auto child = ChildProcess::start_piped({"/bin/true", {}, {}});
    ASSERT_TRUE(child);
    ASSERT_EQ(child->wait_for_exit(kEnds), 0);
    EXPECT_FALSE(child->write("nobody reads this\n"));
}

// The destructor leaves a running process alone: the IDE's built program outlives the IDE's
// handle on it.
TEST(ChildProcess, DestructorLeavesTheProcessRunning) {
    int pid = -1;
    {
        const auto child = ChildProcess::start_piped({"/bin/sleep", {"30"}, {}});
        ASSERT_TRUE(child);
        pid = child->id();
    }
    EXPECT_EQ(::kill(pid, 0), 0) << "the process has gone with its handle";
    ::kill(pid, SIGKILL);
}

TEST(ChildProcess, StartsWithoutPipes) {
    ScratchFolder folder("child-process");
    const std::string mark = "echo done > mark.txt";
    // Waited for: the mark is there when the call returns.
    ASSERT_TRUE(platform::run_and_wait({"/bin/sh", {"-c", mark}, folder.path().string()}));
    EXPECT_EQ(test_support::read_file(folder.path() / "mark.txt"), "done\n");

    // Not waited for: the mark comes some time after.
    fs::remove(folder.path() / "mark.txt");
    ASSERT_TRUE(platform::start_detached(
        {"/bin/sh", {"-c", mark + ".part && mv mark.txt.part mark.txt"}, folder.path().string()}));
    const auto deadline = std::chrono::steady_clock::now() + kEnds;
    while (!fs::exists(folder.path() / "mark.txt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(test_support::read_file(folder.path() / "mark.txt"), "done\n");
}

TEST(ChildProcess, ReplaceProcessTellsWhyItCannot) {
    struct Case {
        Command command;
        std::string error_begins;
    };
    const std::vector<Case> cases = {
        {{"/no/such/program", {}, {}}, "/no/such/program: "},
        {{"/bin/true", {}, "/no/such/folder"}, "/no/such/folder: "},
    };
    for (const Case& c : cases) {
        std::string error;
        platform::replace_process(c.command, &error);
        EXPECT_EQ(error.rfind(c.error_begins, 0), 0u) << error;
        EXPECT_GT(error.size(), c.error_begins.size()) << "the reason is missing";
    }
}

TEST(ChildProcess, ReplaceProcessKeepsTheProcess) {
    constexpr int kNotReplaced = 99;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The same process id runs the shell, which checks that it is still this process.
        const std::string me = std::to_string(::getpid());
        platform::replace_process({"/bin/sh", {"-c", "test $$ = " + me + " && exit 7"}, {}},
                                  nullptr);
        ::_exit(kNotReplaced);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
