// The command line and the environment of the running process, readable from inside a
// library.
#pragma once

#include <string>

namespace platform {

// The first command-line parameter after the program name, or "" when there is none.
std::string first_process_argument();

// What parts the paths of a list in one variable, as in PATH: ';' on Windows, where a path
// holds a drive letter's colon, ':' elsewhere.
#ifdef _WIN32
inline constexpr char kPathListSeparator = ';';
#else
inline constexpr char kPathListSeparator = ':';
#endif

// An environment variable that names a file, as the file services take a path: on Windows
// read wide and given as UTF-8 (any letters, whatever the code page), on Linux the bytes as
// they are. "" when it is not set.
std::string environment_path(const char* name);

}  // namespace platform
