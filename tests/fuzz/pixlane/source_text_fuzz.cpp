// The PBI and ASM readers over any text; the first byte picks the reader.
#include <string_view>

#include "apps/pixlane/source_text_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        pixlane::read_pbi(text);
    } else {
        pixlane::read_asm(text);
    }
    return 0;
}
