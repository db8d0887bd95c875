#include "apps/pixlane/area_scale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pixlane {
namespace {

// How much of source cell `from` falls into target cell `to`. Both axes are laid on a
// common scale of source_size × target_size units, where a source cell is target_size units
// long and a target cell source_size units, so every overlap is a whole number.
struct Overlap {
    int from;
    int to;
    uint64_t weight;
};

std::vector<Overlap> overlaps(int source_size, int target_size) {
    std::vector<Overlap> out;
    out.reserve(static_cast<size_t>(source_size) + target_size);
    const uint64_t s_len = target_size, t_len = source_size;
    int s = 0, t = 0;
    uint64_t pos = 0;
    while (s < source_size && t < target_size) {
        const uint64_t s_end = (s + 1) * s_len, t_end = (t + 1) * t_len;
        const uint64_t end = std::min(s_end, t_end);
        out.push_back({s, t, end - pos});
        pos = end;
        if (s_end == end) ++s;
        if (t_end == end) ++t;
    }
    return out;
}

}  // namespace

RgbImage area_scale(const RgbImage& source, int width, int height) {
    const std::vector<Overlap> xs = overlaps(source.width, width);
    const std::vector<Overlap> ys = overlaps(source.height, height);

    std::vector<uint64_t> row(static_cast<size_t>(width) * 3);
    std::vector<uint64_t> sums(static_cast<size_t>(width) * height * 3, 0);
    size_t yi = 0;
    for (int sy = 0; sy < source.height; ++sy) {
        std::fill(row.begin(), row.end(), 0);
        const uint8_t* src = source.pixel(0, sy);
        for (const Overlap& o : xs) {
            const uint8_t* p = src + static_cast<size_t>(o.from) * 3;
            uint64_t* r = &row[static_cast<size_t>(o.to) * 3];
            r[0] += p[0] * o.weight;
            r[1] += p[1] * o.weight;
            r[2] += p[2] * o.weight;
        }
        for (; yi < ys.size() && ys[yi].from == sy; ++yi) {
            uint64_t* out = &sums[static_cast<size_t>(ys[yi].to) * width * 3];
            for (size_t i = 0; i < row.size(); ++i) out[i] += row[i] * ys[yi].weight;
        }
    }

    // Each target cell is source.width × source.height units in area.
    const uint64_t area = static_cast<uint64_t>(source.width) * source.height;
    RgbImage out(width, height);
    for (size_t i = 0; i < sums.size(); ++i)
        out.rgb[i] = static_cast<uint8_t>((sums[i] + area / 2) / area);
    return out;
}

}  // namespace pixlane
