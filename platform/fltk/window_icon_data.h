// The icon PNG files built into the program (assets/icons/<N>x<N>/<program>.png).
#pragma once

#include <string_view>
#include <vector>

namespace platform {

struct IconFile {
    std::string_view program;
    const unsigned char* begin;
    const unsigned char* end;
};

const std::vector<IconFile>& icon_files();

}  // namespace platform
