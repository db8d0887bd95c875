/*
 * Converts between colour pictures and the 96 × 28 black-and-white picture. A colour picture is
 * made black and white by the is_white threshold, and a black-and-white picture is drawn back as
 * colour, one pixel per dot or as square blocks.
 */
#include "apps/pixlane/bw_picture.h"

#include <algorithm>

namespace pixlane {

// Only the top-left 96 × 28 pixels are read, so the picture must be at least that large.
BwPicture threshold(const RgbImage& picture, int white_from) {
    BwPicture out;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            const uint8_t* p = picture.pixel(x, y);
            out.set(x, y, !is_white(p[0], p[1], p[2], white_from));
        }
    return out;
}

RgbImage to_rgb(const BwPicture& picture) {
    RgbImage out(kPictureWidth, kPictureHeight);
    for (int i = 0; i < kPixelCount; ++i)
        std::fill_n(&out.rgb[i * 3], 3, picture.black[i] ? 0 : 255);
    return out;
}

RgbImage enlarge(const BwPicture& picture, int factor) {
    RgbImage out(kPictureWidth * factor, kPictureHeight * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            std::fill_n(out.pixel(x, y), 3, picture.at(x / factor, y / factor) ? 0 : 255);
    return out;
}

}  // namespace pixlane
