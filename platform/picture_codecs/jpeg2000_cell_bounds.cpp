// How far each cell's means from a reduced JPEG 2000 decode can lie from the full-size
// decode's: the bound of wavelet_bound.h for the cell's own weights, with the rounding of the
// transforms and what the codec's clamping may have taken away.
#include <algorithm>
#include <cmath>

#include "platform/picture_codecs/area_means.h"
#include "platform/picture_codecs/jpeg2000_decoder.h"

namespace platform::jpeg2000 {
namespace {

// A lossy full-size decode clamps the ringing around hard edges to 0 and 255; a reduced decode
// sees that ringing averaged, unclamped. Nothing in a reduced decode tells how much of it
// there is, so no bound can be derived for it. On the pictures built for it (thin lines at
// several spacings, at the extremes and just inside them, lossy at ratios up to 40, both
// filters, tiles), no cell came within 5.5 levels of its bound without this allowance: it is
// a margin for what those pictures did not show. A lossless decode clamps nothing.
constexpr double kClampedRingingAllowance = 4.0;

// Samples that are not 8 bits wide are rounded to 8 bits, in the reduced and the full-size
// decode alike.
constexpr double kDepthRounding = 1.0;

// How a YCbCr pixel's red, green and blue take its luma, blue and red differences (the
// magnitudes of to_grid's conversion).
constexpr double kYccWeights[3][3] = {{1, 0, 1.402}, {1, 0.344136, 0.714136}, {1, 1.772, 0}};

// The weights of one axis for the channels of one component geometry, cell after cell: the
// full-size decode's (`full`) and the reduced decode's carried down to full-size samples
// (`reduced`). Nothing for a cell whose weights could not be carried down.
struct AxisWeights {
    std::vector<SampleWeights> full;
    std::vector<std::optional<SampleWeights>> reduced;
};

// Sparse weights gathered into consecutive samples.
SampleWeights gather(const std::vector<std::pair<int64_t, double>>& entries) {
    SampleWeights out;
    if (entries.empty()) return out;
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (const auto& [i, v] : entries) {
        lo = std::min(lo, i);
        hi = std::max(hi, i);
    }
    out.first = lo;
    out.w.assign(static_cast<size_t>(hi - lo + 1), 0.0);
    for (const auto& [i, v] : entries) out.w[static_cast<size_t>(i - lo)] += v;
    return out;
}

// Per cell: (sample, weight) for channel `channel` of one decode's axis.
std::vector<std::vector<std::pair<int64_t, double>>> cell_samples(const GridAxis& axis, int channel,
                                                                  int cells) {
    std::vector<std::vector<std::pair<int64_t, double>>> out(static_cast<size_t>(cells));
    const auto c = static_cast<size_t>(channel);
    for (const AxisShare& share : axis_shares(axis.edges, cells))
        out[static_cast<size_t>(share.cell)].emplace_back(
            axis.first[c] + axis.sample[c][static_cast<size_t>(share.source)], share.fraction);
    return out;
}

// Where the tiles start along one axis, in full-size samples of a component spaced `spacing`,
// then where the last ends.
std::vector<int64_t> tile_edges(int64_t origin, int64_t end, int64_t tile_origin, int64_t tile_size,
                                int64_t spacing) {
    auto on_grid = [spacing](int64_t v) { return (v + spacing - 1) / spacing; };
    std::vector<int64_t> out{on_grid(origin)};
    for (int64_t t = tile_origin + ((origin - tile_origin) / tile_size + 1) * tile_size; t < end;
         t += tile_size)
        out.push_back(on_grid(t));
    out.push_back(on_grid(end));
    return out;
}

AxisWeights axis_weights(const Decoder& decoded, int channel, WaveletFilter filter, int cells,
                         bool horizontal) {
    const opj_image_t& image = *decoded.image;
    const opj_image_comp_t& comp = decoded.comp(channel);
    const std::vector<int64_t> tiles =
        horizontal
            ? tile_edges(image.x0, image.x1, decoded.tiling.x0, decoded.tiling.width, comp.dx)
            : tile_edges(image.y0, image.y1, decoded.tiling.y0, decoded.tiling.height, comp.dy);
    const auto full = cell_samples(grid_axis(decoded, 0, horizontal), channel, cells);
    const auto reduced =
        cell_samples(grid_axis(decoded, decoded.reduction, horizontal), channel, cells);
    AxisWeights out;
    for (int cell = 0; cell < cells; ++cell) {
        out.full.push_back(gather(full[static_cast<size_t>(cell)]));
        out.reduced.push_back(full_size_weights(gather(reduced[static_cast<size_t>(cell)]), filter,
                                                static_cast<int>(decoded.reduction), tiles));
    }
    return out;
}

// The bounds of one channel's own samples, cell after cell, for one filter.
std::vector<double> channel_bounds(const Decoder& decoded, int channel, WaveletFilter filter,
                                   int width, int height) {
    const AxisWeights xs = axis_weights(decoded, channel, filter, width, true);
    const AxisWeights ys = axis_weights(decoded, channel, filter, height, false);
    const auto levels = static_cast<int>(decoded.reduction);
    double rounding = rounding_bound(filter, levels);
    if (decoded.colour_transform && decoded.channels[static_cast<size_t>(channel)].component < 3)
        rounding += colour_transform_rounding(filter, levels);
    if (decoded.comp(channel).prec != 8) rounding += kDepthRounding;
    std::vector<double> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& wx = xs.reduced[static_cast<size_t>(x)];
            const auto& wy = ys.reduced[static_cast<size_t>(y)];
            out[static_cast<size_t>(y) * width + x] =
                wx && wy ? separable_difference_bound(*wx, *wy, xs.full[static_cast<size_t>(x)],
                                                      ys.full[static_cast<size_t>(y)]) +
                               rounding
                         : INFINITY;
        }
    return out;
}

}  // namespace

LevelBounds level_bounds(const Decoder& header, int width, int height) {
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    const auto levels = static_cast<int>(header.reduction);
    const int channels = header.channel_count();
    LevelBounds out;
    out.reduced = levels > 0;
    out.ycc = is_ycc(header);
    out.own.resize(static_cast<size_t>(channels));
    out.overshoot.resize(static_cast<size_t>(channels));
    if (!out.reduced) return out;
    for (int c = 0; c < channels; ++c) {
        auto& own = out.own[static_cast<size_t>(c)];
        const int component = header.channels[static_cast<size_t>(c)].component;
        const WaveletFilter filter = header.filters[static_cast<size_t>(component)];
        // Channels of the same geometry and filter share their bounds.
        for (int before = 0; before < c && own.empty(); ++before) {
            const int other = header.channels[static_cast<size_t>(before)].component;
            if (header.filters[static_cast<size_t>(other)] == filter &&
                header.comp(before).dx == header.comp(c).dx &&
                header.comp(before).dy == header.comp(c).dy &&
                header.comp(before).prec == header.comp(c).prec && (other < 3) == (component < 3))
                own = out.own[static_cast<size_t>(before)];
        }
        if (own.empty()) {
            own = channel_bounds(header, c, filter, width, height);
            // A tile-part may code a tile with the other filter: the worse of both holds.
            if (header.tiles_recode) {
                const WaveletFilter other = filter == WaveletFilter::Reversible5x3
                                                ? WaveletFilter::Irreversible9x7
                                                : WaveletFilter::Reversible5x3;
                const std::vector<double> second = channel_bounds(header, c, other, width, height);
                for (size_t i = 0; i < cells; ++i) own[i] = std::max(own[i], second[i]);
            }
        }
        out.overshoot[static_cast<size_t>(c)] =
            header.tiles_recode ? std::max(overshoot_bound(WaveletFilter::Reversible5x3, levels),
                                           overshoot_bound(WaveletFilter::Irreversible9x7, levels))
                                : overshoot_bound(filter, levels);
    }
    return out;
}

void cell_bounds(const LevelBounds& level, size_t cell, const double high[3], const double low[3],
                 float below[3], float above[3]) {
    if (!level.reduced) {
        std::fill_n(below, 3, 0.0f);
        std::fill_n(above, 3, 0.0f);
        return;
    }
    // A value clamped down to 255 was higher: the full-size mean may lie that much further
    // above; one clamped up to 0, further below.
    const size_t channels = level.own.size();
    for (int ch = 0; ch < 3; ++ch) {
        auto side = [&](const double* share) {
            auto term = [&](size_t c) {
                return level.own[c][cell] + share[ch] * level.overshoot[c];
            };
            double bound = 0;
            if (channels == 1)
                bound = term(0);
            else if (level.ycc)
                for (size_t c = 0; c < 3; ++c) bound += kYccWeights[ch][c] * term(c);
            else
                bound = term(static_cast<size_t>(ch));
            return static_cast<float>(bound + kClampedRingingAllowance);
        };
        above[ch] = side(high);
        below[ch] = side(low);
    }
}

}  // namespace platform::jpeg2000
