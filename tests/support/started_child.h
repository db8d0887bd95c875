// Programs started by a test: the platform's child process, ended when the test lets go of it,
// and its output read line by line.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/child_process.h"

namespace test_support {

// Ends the child (SIGKILL) if it still runs, so a failed assertion leaves nothing behind on
// the shared X server or holding the test's pipes.
struct EndChild {
    void operator()(platform::ChildProcess* child) const;
};
using StartedChild = std::unique_ptr<platform::ChildProcess, EndChild>;

// Starts argv[0] (a path) with the other arguments, in `folder` when it is not empty, with its
// standard input and output on pipes. Null when it cannot be started.
StartedChild start_child(const std::vector<std::string>& argv, const std::string& folder = "");

// A program run to its end: what it printed on standard output and standard error, joined in
// the order it printed them, and its exit code.
struct FinishedRun {
    int status = -1;  // -1 when it could not be started or did not end in time
    std::string output;
};

// Runs argv[0] (a path) with the other arguments and collects its output until it ends, for
// at most `timeout`.
FinishedRun run_to_end(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

// The output of a child, line by line.
class OutputLines {
  public:
    explicit OutputLines(platform::ChildProcess& child) : child_(child) {}

    // The next line without its line feed; nullopt at the end of the output or when no whole
    // line came within `timeout`.
    std::optional<std::string> next(std::chrono::milliseconds timeout);
    // Whether a line or bytes of one are there to be read right now.
    bool waiting();

  private:
    platform::ChildProcess& child_;
    std::string buffer_;  // read, not yet handed out
};

}  // namespace test_support
