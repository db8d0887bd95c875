// The boards' picture: 96 × 28 pixels, each black (a lit dot) or white, and the colour
// pictures it is made from and shown as.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/board/board_geometry.h"

namespace pixlane {

inline constexpr int kPictureWidth = board::kSwrWidth;
inline constexpr int kPictureHeight = board::kSwrHeight;
inline constexpr int kPixelCount = kPictureWidth * kPictureHeight;

// Row after row from the top; true is black. A new picture is all white.
struct BwPicture {
    std::array<bool, kPixelCount> black{};

    bool at(int x, int y) const { return black[y * kPictureWidth + x]; }
    void set(int x, int y, bool is_black) { black[y * kPictureWidth + x] = is_black; }
    bool operator==(const BwPicture&) const = default;
};

// Three bytes per pixel (red, green, blue), rows from the top, no padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    RgbImage() = default;
    RgbImage(int w, int h, uint8_t fill = 0)
        : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, fill) {}
    const uint8_t* pixel(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * width + x) * 3];
    }
    uint8_t* pixel(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A colour pixel is white when its red, green and blue parts are each 127 or more (or each
// `white_from` or more, where the user chooses).
inline constexpr int kWhiteFrom = 127;
inline bool is_white(uint8_t r, uint8_t g, uint8_t b, int white_from = kWhiteFrom) {
    return r >= white_from && g >= white_from && b >= white_from;
}

// Applies the threshold to every pixel of a 96 × 28 colour picture.
BwPicture threshold(const RgbImage& picture, int white_from = kWhiteFrom);

// Black as 0, 0, 0 and white as 255, 255, 255.
RgbImage to_rgb(const BwPicture& picture);

// The working picture enlarged `factor` times in each direction, each pixel a square block.
RgbImage enlarge(const BwPicture& picture, int factor);

}  // namespace pixlane
