/*
 * Runs pixlane's picture conversion on whatever fuzz_file builds from the fuzz bytes, a three-byte
 * leading sequence and a 24×16 JPEG encoded at quality 75, which valid() makes once on first use
 * and keeps in a function static.
 */
#include "apps/pixlane/bw_picture.h"
#include "apps/pixlane/picture_decoding.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "tests/fuzz/pixlane/fuzz_input.h"

namespace {
const std::vector<uint8_t>& valid() {
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> rgb(24 * 16 * 3);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37);
        return platform::encode_jpeg({24, 16, rgb}, 75);
    }();
    return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file = fuzz_file(data, size, {0xFF, 0xD8, 0xFF}, valid());
    pixlane::convert_picture(file, nullptr, kFuzzMaxPixels);
    return 0;
}
