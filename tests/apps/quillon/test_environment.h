// The system as the IDE's tests see it, the same way on both systems: the environment the
// IDE reads, and the form of its paths.
#pragma once

#include <cstdlib>
#include <string>

#include "apps/quillon/drive_paths.h"

namespace quillon_test {

// Sets `name` to `value`; null removes the name.
inline void set_environment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
#endif
}

// A path written with "/" as the system's paths have it.
inline std::string native(std::string path) {
    for (char& c : path) {
        if (c == '/') c = quillon::kSeparator;
    }
    return path;
}

}  // namespace quillon_test
