/*
 * Converts a BwPicture to and from the SWR and RAW byte layouts, pixel by pixel in row order.
 * Writers size their output to the fixed constants. Readers start from a default-constructed
 * picture and set only the pixels their input covers.
 */
#include "apps/pixlane/swr_format.h"

#include <algorithm>

namespace pixlane {

std::vector<uint8_t> write_swr(const BwPicture& picture) {
    std::vector<uint8_t> out(kSwrSize);
    for (int i = 0; i < kPixelCount; ++i) out[i] = picture.black[i] ? 1 : 0;
    return out;
}

BwPicture read_swr(std::span<const uint8_t> bytes) {
    BwPicture out;
    // The count is capped at the picture size, so extra bytes are skipped. After a short input,
    // the remaining pixels keep their default value.
    const size_t n = std::min(bytes.size(), kSwrSize);
    for (size_t i = 0; i < n; ++i) out.black[i] = bytes[i] != 0;
    return out;
}

std::vector<uint8_t> write_raw(const BwPicture& picture) {
    std::vector<uint8_t> out(kRawSize);
    for (int i = 0; i < kPixelCount; ++i) {
        const uint8_t v = picture.black[i] ? 0 : 255;
        out[i * 3] = out[i * 3 + 1] = out[i * 3 + 2] = v;
    }
    return out;
}

BwPicture read_raw(std::span<const uint8_t> bytes) {
    BwPicture out;
    // Bytes past the end read as 0. Pixel i uses bytes 3i, 3i+1 and 3i+2, so pixel 2 reads bytes
    // 6, 7 and 8.
    auto byte = [&](size_t i) -> uint8_t { return i < bytes.size() ? bytes[i] : 0; };
    for (size_t i = 0; i < static_cast<size_t>(kPixelCount); ++i)
        out.black[i] = !is_white(byte(i * 3), byte(i * 3 + 1), byte(i * 3 + 2));
    return out;
}

}  // namespace pixlane
