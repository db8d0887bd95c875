/*
 * Scales a board picture bilinearly to a target size. Each target pixel centre is mapped to a
 * 16.16 source position. Each needed source row is blended horizontally once into a two-row cache,
 * and each target row then blends the two cached rows vertically.
 */
#include "modules/frame/board_picture.h"

#include <algorithm>

namespace vantrel {

namespace {

// Source positions of the target pixels' centres in 16.16 fixed point, clamped to the picture.
std::vector<std::int64_t> centre_positions(int from, int to) {
    std::vector<std::int64_t> pos(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        // Subtracting half a pixel aligns the centres. For from 4, to 2: i 0 gives 4·65536/4 −
        // 32768 = 32768 (source 0.5) and i 1 gives 163840 (source 2.5). The clamp keeps an
        // enlarged picture's edge pixels from reaching before pixel 0 or past the last one.
        const std::int64_t p =
            ((2 * static_cast<std::int64_t>(i) + 1) * from * 65536) / (2 * to) - 32768;
        pos[static_cast<size_t>(i)] =
            std::clamp<std::int64_t>(p, 0, static_cast<std::int64_t>(from - 1) * 65536);
    }
    return pos;
}

// Blends two pixels with weight w/256 for b. Red and blue share one multiply, green another.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    // Each channel times a weight of at most 256 fits in the eight zero bits above it, so the
    // masked sums never spill into a neighbouring channel. The top byte of the result is always
    // zero.
    const std::uint32_t rb = ((a & 0xFF00FF) * (256 - w) + (b & 0xFF00FF) * w) >> 8;
    const std::uint32_t g = ((a & 0x00FF00) * (256 - w) + (b & 0x00FF00) * w) >> 8;
    return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

void scale_smooth(const picture::RgbPicture& src, picture::RgbPicture& dst) {
    // dst.pixels must already hold width × height entries; nothing here resizes it.
    if (src.empty() || dst.width <= 0 || dst.height <= 0) return;
    if (src.width == dst.width && src.height == dst.height) {
        dst.pixels = src.pixels;
        return;
    }
    const auto xs = centre_positions(src.width, dst.width);
    const auto ys = centre_positions(src.height, dst.height);
    std::vector<int> x0(static_cast<size_t>(dst.width)), x1(x0.size());
    std::vector<std::uint32_t> fx(x0.size());
    for (size_t i = 0; i < x0.size(); ++i) {
        x0[i] = static_cast<int>(xs[i] >> 16);
        x1[i] = std::min(x0[i] + 1, src.width - 1);
        // Shortens the 16-bit fraction to the 0..255 weight that blend takes.
        fx[i] = static_cast<std::uint32_t>(xs[i] & 0xFFFF) >> 8;
    }
    // Separable: each source row is widened once and kept while target rows still use it.
    std::vector<std::uint32_t> wide[2] = {std::vector<std::uint32_t>(x0.size()),
                                          std::vector<std::uint32_t>(x0.size())};
    int wide_row[2] = {-1, -1};
    auto widened = [&](int row) -> const std::uint32_t* {
        for (int k = 0; k < 2; ++k)
            if (wide_row[k] == row) return wide[k].data();
        // Target rows go downward, so sy never decreases and the lower cached row is the one no
        // later row needs.
        const int k = wide_row[0] < wide_row[1] ? 0 : 1;  // the older, lower row goes
        const std::uint32_t* in = &src.pixels[static_cast<size_t>(row) * src.width];
        for (size_t i = 0; i < x0.size(); ++i) wide[k][i] = blend(in[x0[i]], in[x1[i]], fx[i]);
        wide_row[k] = row;
        return wide[k].data();
    };
    for (int j = 0; j < dst.height; ++j) {
        const int sy = static_cast<int>(ys[static_cast<size_t>(j)] >> 16);
        const std::uint32_t fy =
            static_cast<std::uint32_t>(ys[static_cast<size_t>(j)] & 0xFFFF) >> 8;
        const std::uint32_t* top = widened(sy);
        const std::uint32_t* bottom = widened(std::min(sy + 1, src.height - 1));
        std::uint32_t* out = &dst.pixels[static_cast<size_t>(j) * dst.width];
        for (int i = 0; i < dst.width; ++i) out[i] = blend(top[i], bottom[i], fy);
    }
}

}  // namespace vantrel
