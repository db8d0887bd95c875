#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_decoding.h"
#include "tests/fuzz/pixlane/fuzz_input.h"

namespace {
const std::vector<uint8_t>& valid() {
    static const std::vector<uint8_t> file = [] {
        pixlane::RgbImage img(13, 7, 200);
        img.pixel(3, 2)[0] = 0;
        return pixlane::write_bmp(img);
    }();
    return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file = fuzz_file(data, size, {'B', 'M'}, valid());
    pixlane::convert_picture(file, nullptr, kFuzzMaxPixels);
    return 0;
}
