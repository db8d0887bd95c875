// A program started by a test, with its standard input and output on pipes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

class ChildProcess {
  public:
    // Starts argv[0] (a path) with the arguments, in `folder` when it is not empty.
    explicit ChildProcess(const std::vector<std::string>& argv, const std::string& folder = "");
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void write_line(const std::string& line);
    // The next line of output without its line feed; nullopt at the end or on time-out.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);
    // Whether output is waiting to be read right now.
    bool has_output();
    // The exit code once the child has ended; nullopt on time-out (the child keeps running).
    std::optional<int> wait(std::chrono::milliseconds timeout);

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
    std::optional<int> exit_code_;
};

}  // namespace test_support
