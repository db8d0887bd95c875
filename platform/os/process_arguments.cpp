#include "platform/os/process_arguments.h"

#include <cstdlib>

#include "platform/os/regular_file.h"

namespace platform {

std::string first_process_argument() {
    // The arguments stand NUL-separated, the program name first; the kernel keeps them to
    // a few megabytes.
    const FileContents cmdline = read_regular_file("/proc/self/cmdline", 64 << 20);
    const std::string all(cmdline.bytes.begin(), cmdline.bytes.end());
    const size_t end_of_name = all.find('\0');
    if (end_of_name == std::string::npos || end_of_name + 1 >= all.size()) return {};
    const size_t start = end_of_name + 1;
    return all.substr(start, all.find('\0', start) - start);
}

std::string environment_path(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace platform
