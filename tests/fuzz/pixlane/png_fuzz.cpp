// PNG loading (the exact means over white) from patched valid files and from raw bytes.
#include "apps/pixlane/bw_picture.h"
#include "apps/pixlane/picture_decoding.h"
#include "platform/picture_codecs/png_file.h"
#include "tests/fuzz/pixlane/fuzz_input.h"

namespace {
// A picture with partial alpha, so that patches reach the compositing as well as the rows.
const std::vector<uint8_t>& valid() {
    static const std::vector<uint8_t> file = [] {
        platform::RgbaPicture picture{24, 16, std::vector<uint8_t>(24 * 16 * 4)};
        for (size_t i = 0; i < picture.rgba.size(); ++i)
            picture.rgba[i] = static_cast<uint8_t>(i * 37);
        return platform::encode_png_rgba(picture);
    }();
    return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file =
        fuzz_file(data, size, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, valid());
    pixlane::convert_picture(file, nullptr, kFuzzMaxPixels);
    return 0;
}
