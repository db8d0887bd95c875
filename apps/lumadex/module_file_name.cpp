#include "apps/lumadex/module_file_name.h"

#include <cstdio>

namespace lumadex {

std::string module_file_name(std::uint32_t number) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(number));
    return std::string("TempLibrary_") + digits + ".dll";
}

}  // namespace lumadex
