#include "tests/support/started_child.h"

namespace test_support {

void EndChild::operator()(platform::ChildProcess* child) const {
    child->terminate();
    delete child;
}

StartedChild start_child(const std::vector<std::string>& argv, const std::string& folder) {
    if (argv.empty()) return nullptr;
    const std::vector<std::string> arguments(argv.begin() + 1, argv.end());
    return StartedChild(
        platform::ChildProcess::start_piped({argv[0], arguments, folder}).release());
}

std::optional<std::string> OutputLines::next(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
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
        if (count <= 0) return std::nullopt;  // the end of the output, or no byte in time
        buffer_.append(chunk, static_cast<size_t>(count));
    }
}

bool OutputLines::waiting() {
    return !buffer_.empty() || child_.bytes_waiting() > 0;
}

}  // namespace test_support
