// A sample of any bit depth, signed or not, widened or narrowed to 8 bits: the one rule for
// JPEG 2000 components and palette columns alike.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

// `precision` is 1..38 bits. Signed samples are moved up by half their range first.
constexpr int sample_to_8_bits(int64_t value, int precision, bool is_signed) {
    if (is_signed) value += int64_t{1} << (precision - 1);
    if (precision > 8)
        value >>= precision - 8;
    else if (precision < 8)
        value = value * 255 / ((int64_t{1} << precision) - 1);
    return static_cast<int>(std::clamp<int64_t>(value, 0, 255));
}

}  // namespace platform
