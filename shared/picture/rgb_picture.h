// The family's one picture of RGB pixels in memory: 0x00RRGGBB, row after row from the top.
// The boards draw into it and the board window shows it (modules/frame/board_picture.h adds
// scaling and the lock between the drawing and the display thread), PNG files are read into
// it (platform/picture_codecs/png_file.h), and a window read back from the X server is one
// (tools/x_session). Plain data: a default picture is empty, and nothing checks coordinates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace picture {

// One pixel from its components, each 0 to 255.
constexpr std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width * height of them, or none

    // Makes the picture w × h pixels of one colour.
    void create(int w, int h, std::uint32_t fill) {
        width = w, height = h;
        pixels.assign(static_cast<std::size_t>(w) * h, fill);
    }
    bool empty() const { return pixels.empty(); }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Fills the part of the rectangle that lies on the picture.
    void fill_rect(int x, int y, int w, int h, std::uint32_t colour) {
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
        if (x1 <= x0) return;
        for (int j = y0; j < y1; ++j) std::fill(&at(x0, j), &at(x0, j) + (x1 - x0), colour);
    }
};

}  // namespace picture
