#include "board_picture.h"

#include <algorithm>

namespace vantrel {

void Picture::fill_rect(int x, int y, int w, int h, std::uint32_t colour) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    for (int j = y0; j < y1; ++j) std::fill(&at(x0, j), &at(x0, j) + std::max(x1 - x0, 0), colour);
}

void scale_smooth(const Picture& src, Picture& dst) {
    if (src.empty() || dst.width <= 0 || dst.height <= 0) return;
    if (src.width == dst.width && src.height == dst.height) {
        dst.pixels = src.pixels;
        return;
    }
    // Fixed point 16.16 source positions of each target pixel's centre, per column and row.
    auto positions = [](int from, int to) {
        std::vector<std::int64_t> pos(static_cast<size_t>(to));
        for (int i = 0; i < to; ++i) {
            std::int64_t p = ((2 * static_cast<std::int64_t>(i) + 1) * from * 65536) / (2 * to) -
                             32768;
            pos[static_cast<size_t>(i)] =
                std::clamp<std::int64_t>(p, 0, static_cast<std::int64_t>(from - 1) * 65536);
        }
        return pos;
    };
    const auto xs = positions(src.width, dst.width);
    const auto ys = positions(src.height, dst.height);
    for (int j = 0; j < dst.height; ++j) {
        const int sy = static_cast<int>(ys[static_cast<size_t>(j)] >> 16);
        const std::uint32_t fy = static_cast<std::uint32_t>(ys[static_cast<size_t>(j)] & 0xFFFF) >> 8;
        const std::uint32_t* row0 = &src.pixels[static_cast<size_t>(sy) * src.width];
        const std::uint32_t* row1 = sy + 1 < src.height ? row0 + src.width : row0;
        std::uint32_t* out = &dst.pixels[static_cast<size_t>(j) * dst.width];
        for (int i = 0; i < dst.width; ++i) {
            const int sx = static_cast<int>(xs[static_cast<size_t>(i)] >> 16);
            const std::uint32_t fx = static_cast<std::uint32_t>(xs[static_cast<size_t>(i)] & 0xFFFF) >> 8;
            const int sx1 = sx + 1 < src.width ? sx + 1 : sx;
            const std::uint32_t a = row0[sx], b = row0[sx1], c = row1[sx], d = row1[sx1];
            std::uint32_t result = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
                const std::uint32_t cc = (c >> shift) & 0xFF, cd = (d >> shift) & 0xFF;
                const std::uint32_t top = ca * (256 - fx) + cb * fx;
                const std::uint32_t bottom = cc * (256 - fx) + cd * fx;
                const std::uint32_t v = (top * (256 - fy) + bottom * fy + 32768) >> 16;
                result |= v << shift;
            }
            out[i] = result;
        }
    }
}

}  // namespace vantrel
