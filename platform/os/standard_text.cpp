/*
 * Writes the bytes unchanged and flushes at once; binary streams need no setup here.
 */
#include "platform/os/standard_text.h"

namespace platform {

void write_standard_text(std::FILE* stream, std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

void use_binary_standard_streams() {}

}  // namespace platform
