// The 4000 × 3000 photograph-like picture that the conversion benchmarks decode: gradients,
// a disc, a checker of large squares and noise, so the codecs have real work (a flat picture
// would decode unrealistically fast). Saved as a JPEG (quality 90, about 3.9 MB) and a JP2
// (ratio 20).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/pixlane/picture_files.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "tests/support/picture_layouts.h"

namespace bench_pictures {

inline constexpr int kWidth = 4000;
inline constexpr int kHeight = 3000;

inline platform::DecodedPicture test_photo() {
    platform::DecodedPicture picture{kWidth, kHeight,
                                     std::vector<uint8_t>(size_t{kWidth} * kHeight * 3)};
    uint32_t seed = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
            seed = seed * 1664525 + 1013904223;
            const int noise = static_cast<int>(seed >> 27) - 16;
            const int dx = x - 2000, dy = y - 1500;
            const bool disc = dx * dx + dy * dy < 900 * 900;
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp((disc ? 40 : 200) + noise, 0, 255));
            p[2] = static_cast<uint8_t>(
                std::clamp(((x / 150 + y / 150) % 2 ? 230 : 20) + noise, 0, 255));
        }
    return picture;
}

// Writes photo.jpg and photo.jp2 into `folder`; false when a file could not be written.
inline bool write_test_photos(const std::string& folder) {
    const platform::DecodedPicture picture = test_photo();
    return pixlane::write_whole_file(folder + "/photo.jpg", platform::encode_jpeg(picture, 90)) &&
           pixlane::write_whole_file(
               folder + "/photo.jp2",
               test_support::encode_jpeg2000(picture, test_support::Jpeg2000Container::Jp2, 20));
}

}  // namespace bench_pictures
