// The command line of the running process, readable from inside a library.
#pragma once

#include <string>

namespace platform {

// The first command-line parameter after the program name, or "" when there is none.
std::string first_process_argument();

}  // namespace platform
