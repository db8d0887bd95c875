/*
 * Starts programs for tests with piped standard streams and reads what they print. start_child
 * hands the ChildProcess to a unique_ptr whose deleter terminates and then deletes it, so the
 * child ends with its owner. run_to_end reads everything against one deadline and then waits for
 * the exit code with the time left. OutputLines keeps bytes read past a line feed in its buffer,
 * so the next call hands them out first.
 */
#include "tests/support/started_child.h"

#include <algorithm>

namespace test_support {

void EndChild::operator()(platform::ChildProcess* child) const {
    child->terminate();
    delete child;
}

StartedChild start_child(const std::vector<std::string>& argv, const std::string& folder) {
    if (argv.empty()) return nullptr;
    // The program's own path is argv[0] and is not among the arguments passed.
    const std::vector<std::string> arguments(argv.begin() + 1, argv.end());
    return StartedChild(
        platform::ChildProcess::start_piped({argv[0], arguments, folder}).release());
}

FinishedRun run_to_end(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    // The shell only joins standard error to the pipe and then becomes the program.
    std::vector<std::string> joined = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};
    joined.insert(joined.end(), argv.begin(), argv.end());
    FinishedRun run;
    const auto child = start_child(joined);
    // status stays -1 when the shell cannot be started.
    if (!child) return run;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char chunk[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // One deadline covers both the reading and the wait below.
        if (left.count() <= 0) return run;
        const long count = child->read_some(chunk, sizeof chunk, left);
        if (count < 0) return run;  // nothing in time
        if (count == 0) break;      // the output has ended
        run.output.append(chunk, static_cast<size_t>(count));
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is clamped at zero; a child that has not exited by then gives -1.
    run.status = child->wait_for_exit(std::max(left, std::chrono::milliseconds(0))).value_or(-1);
    return run;
}

std::optional<std::string> OutputLines::next(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // A line already buffered is handed out before any more is read.
        const size_t end_of_line = buffer_.find('\n');
        if (end_of_line != std::string::npos) {
            std::string line = buffer_.substr(0, end_of_line);
            buffer_.erase(0, end_of_line + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        char chunk[512];
        const long count = child_.read_some(chunk, sizeof chunk, left);
        // A partial line stays in buffer_ for the next call.
        if (count <= 0) return std::nullopt;  // the end of the output, or no byte in time
        buffer_.append(chunk, static_cast<size_t>(count));
    }
}

bool OutputLines::waiting() {
    return !buffer_.empty() || child_.bytes_waiting() > 0;
}

}  // namespace test_support
