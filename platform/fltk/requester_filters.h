// The FLTK requester's filters (platform/window/file_requester.h): how a requester's pattern
// becomes FLTK's globs.
#pragma once

#include <string>
#include <vector>

#include "platform/window/file_requester.h"

namespace platform {

// One filter of a pattern: its description (UTF-8) and its masks as one FLTK glob in which
// every letter matches either case ("*.bmp" gives "*.[bB][mM][pP]", two masks "{m1,m2}");
// "*.*" means every file, as it does for the programs' users, and gives "*".
struct RequesterFilter {
    std::string description;
    std::string glob;
    bool operator==(const RequesterFilter&) const = default;
};
std::vector<RequesterFilter> requester_filters(const std::string& pattern);

}  // namespace platform
