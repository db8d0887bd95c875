// BMP loading from patched valid files (uncompressed, RLE8, RLE4) and from raw bytes.
#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_decoding.h"
#include "tests/fuzz/pixlane/fuzz_input.h"

namespace {

// 5 × 2 pictures with three colours, coded as other programs write them: runs, indices as they
// are (with a pad byte), an end of line, a move, an end mark.
const std::vector<uint8_t> kRle8 = {
    'B', 'M', 84, 0, 0,    0,    0,   0, 0,    0,    66,  0, 0, 0,  // file header
    40,  0,   0,  0, 5,    0,    0,   0, 2,    0,    0,   0, 1, 0, 8, 0, 1, 0,
    0,   0,  // 5 × 2, 8 bits, RLE8
    18,  0,   0,  0, 0x13, 0x0B, 0,   0, 0x13, 0x0B, 0,   0, 3, 0, 0, 0, 0, 0,
    0,   0,                                                   //
    0,   0,   0,  0, 255,  255,  255, 0, 0,    0,    255, 0,  // black, white, red
    2,   1,   0,  3, 2,    0,    1,   0, 0,    0,    0,   2, 1, 0, 1, 2, 0, 1};
const std::vector<uint8_t> kRle4 = {
    'B', 'M',  82, 0, 0,    0,    0,   0, 0,    0,    66,  0, 0, 0,  // file header
    40,  0,    0,  0, 5,    0,    0,   0, 2,    0,    0,   0, 1, 0,    4, 0,
    2,   0,    0,  0,  // 5 × 2, 4 bits, RLE4
    16,  0,    0,  0, 0x13, 0x0B, 0,   0, 0x13, 0x0B, 0,   0, 3, 0,    0, 0,
    0,   0,    0,  0,                                          //
    0,   0,    0,  0, 255,  255,  255, 0, 0,    0,    255, 0,  // black, white, red
    2,   0x12, 0,  3, 0x21, 0x00, 0,   0, 0,    2,    1,   0, 3, 0x21, 0, 1};

// The files that patches start from: an uncompressed save of ours and the two run-length kinds.
const std::vector<std::vector<uint8_t>>& valid_files() {
    static const std::vector<std::vector<uint8_t>> files = [] {
        pixlane::RgbImage img(13, 7, 200);
        img.pixel(3, 2)[0] = 0;
        return std::vector<std::vector<uint8_t>>{pixlane::write_bmp(img), kRle8, kRle4};
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto& files = valid_files();
    const std::vector<uint8_t> file =
        fuzz_file(data, size, {'B', 'M'}, files[data[0] / 2 % files.size()]);
    pixlane::convert_picture(file, nullptr, kFuzzMaxPixels);
    return 0;
}
