#include "platform/os/process_arguments.h"

#include <fstream>
#include <iterator>

namespace platform {

std::string first_process_argument() {
    // The arguments stand NUL-separated, the program name first.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end_of_name = all.find('\0');
    if (end_of_name == std::string::npos || end_of_name + 1 >= all.size()) return {};
    const size_t start = end_of_name + 1;
    return all.substr(start, all.find('\0', start) - start);
}

}  // namespace platform
