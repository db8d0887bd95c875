#include "platform/picture_codecs/wavelet_bound.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace platform::jpeg2000 {
namespace {

// The analysis low-pass taps at offsets -half .. half around the even sample 2k, normalised as
// the codestream's lower resolution levels are: a flat picture stays as it is.
struct LowPass {
    int half;
    std::vector<double> taps;
};

const LowPass& low_pass(WaveletFilter filter) {
    static const LowPass k5x3{2, {-1 / 8.0, 2 / 8.0, 6 / 8.0, 2 / 8.0, -1 / 8.0}};
    static const LowPass k9x7{4,
                              {0.026748757410810, -0.016864118442875, -0.078223266528990,
                               0.266864118442872, 0.602949018236358, 0.266864118442872,
                               -0.078223266528990, -0.016864118442875, 0.026748757410810}};
    return filter == WaveletFilter::Reversible5x3 ? k5x3 : k9x7;
}

int64_t ceil_shift(int64_t v, int levels) {
    return (v + (int64_t{1} << levels) - 1) >> levels;
}

// Index `i` mirrored into the band [a, b) as the symmetric extension at a tile's border
// repeats it (periodically, for bands shorter than the filter).
int64_t fold(int64_t i, int64_t a, int64_t b) {
    if (b - a == 1) return a;
    const int64_t period = 2 * (b - a - 1);
    int64_t at = (i - a) % period;
    if (at < 0) at += period;
    if (at >= b - a) at = period - at;
    return a + at;
}

// The sum of the magnitudes of the low-pass applied `levels` times (without borders): how much
// a level's sample can gather of the samples below it.
double cascade_l1(WaveletFilter filter, int levels) {
    const LowPass& h = low_pass(filter);
    std::map<int64_t, double> taps{{0, 1.0}};
    for (int level = 0; level < levels; ++level) {
        std::map<int64_t, double> next;
        for (const auto& [at, v] : taps)
            for (int j = -h.half; j <= h.half; ++j)
                next[at + (int64_t{1} << level) * j] += v * h.taps[static_cast<size_t>(j + h.half)];
        taps = std::move(next);
    }
    double sum = 0;
    for (const auto& [at, v] : taps) sum += std::abs(v);
    return sum;
}

// The integer reversible transform rounds each lifting step: a low-pass sample lies within
// [-1/4, 3/4] of the linear low-pass of the samples it is made from.
constexpr double kLiftingRounding = 0.75;
// The decoder rounds each irreversible sample to an integer, in the reduced and in the
// full-size decode alike; the library's single-precision arithmetic adds a little.
constexpr double kIrreversibleRounding = 0.5 + 0.5 + 0.01;
// Absorbs the floating-point error of the weights themselves.
constexpr double kWeightTolerance = 1e-12;

}  // namespace

std::optional<SampleWeights> full_size_weights(const SampleWeights& reduced, WaveletFilter filter,
                                               int levels, std::span<const int64_t> tile_edges) {
    const LowPass& h = low_pass(filter);
    if (tile_edges.size() < 2) return std::nullopt;
    SampleWeights at = reduced;
    for (int level = levels; level > 0; --level) {
        const int64_t last = at.first + static_cast<int64_t>(at.w.size()) - 1;
        SampleWeights below{
            2 * at.first - h.half,
            std::vector<double>(static_cast<size_t>(2 * (last - at.first) + 2 * h.half + 1))};
        size_t tile = 0;
        for (size_t i = 0; i < at.w.size(); ++i) {
            const double v = at.w[i];
            if (v == 0) continue;
            const int64_t k = at.first + static_cast<int64_t>(i);
            // The tile whose band at this level holds sample k.
            while (tile + 2 < tile_edges.size() && ceil_shift(tile_edges[tile + 1], level) <= k)
                ++tile;
            if (k < ceil_shift(tile_edges[tile], level) ||
                k >= ceil_shift(tile_edges[tile + 1], level))
                return std::nullopt;
            const int64_t a = ceil_shift(tile_edges[tile], level - 1);
            const int64_t b = ceil_shift(tile_edges[tile + 1], level - 1);
            if (b - a == 1) {  // a band of one sample passes through untouched
                below.w[static_cast<size_t>(a - below.first)] += v;
                continue;
            }
            for (int j = -h.half; j <= h.half; ++j)
                below.w[static_cast<size_t>(fold(2 * k + j, a, b) - below.first)] +=
                    v * h.taps[static_cast<size_t>(j + h.half)];
        }
        at = std::move(below);
    }
    return at;
}

double separable_difference_bound(const SampleWeights& wx, const SampleWeights& wy,
                                  const SampleWeights& cx, const SampleWeights& cy) {
    auto value = [](const SampleWeights& s, int64_t i) {
        const int64_t at = i - s.first;
        return at >= 0 && at < static_cast<int64_t>(s.w.size()) ? s.w[static_cast<size_t>(at)]
                                                                : 0.0;
    };
    auto range = [](const SampleWeights& a, const SampleWeights& b) {
        return std::pair{std::min(a.first, b.first),
                         std::max(a.first + static_cast<int64_t>(a.w.size()),
                                  b.first + static_cast<int64_t>(b.w.size()))};
    };
    const auto [x0, x1] = range(wx, cx);
    const auto [y0, y1] = range(wy, cy);
    std::vector<double> dx(static_cast<size_t>(x1 - x0)), wxs(dx.size()), cxs(dx.size());
    double dx_positive = 0, dx_negative = 0;
    for (int64_t x = x0; x < x1; ++x) {
        const size_t i = static_cast<size_t>(x - x0);
        wxs[i] = value(wx, x);
        cxs[i] = value(cx, x);
        dx[i] = wxs[i] - cxs[i];
        (dx[i] > 0 ? dx_positive : dx_negative) += std::abs(dx[i]);
    }
    // Rows where both weightings agree contribute that weight times the column difference;
    // only the rows near the cell's top and bottom edges need the whole product.
    double positive = 0, negative = 0;
    for (int64_t y = y0; y < y1; ++y) {
        const double a = value(wy, y), b = value(cy, y);
        if (std::abs(a - b) <= kWeightTolerance) {
            positive += std::abs(b) * (b >= 0 ? dx_positive : dx_negative);
            negative += std::abs(b) * (b >= 0 ? dx_negative : dx_positive);
            continue;
        }
        for (size_t i = 0; i < dx.size(); ++i) {
            const double d = wxs[i] * a - cxs[i] * b;
            (d > 0 ? positive : negative) += std::abs(d);
        }
    }
    return 255.0 * std::max(positive, negative) + kWeightTolerance * 255.0 * 1e3;
}

double rounding_bound(WaveletFilter filter, int levels) {
    if (filter == WaveletFilter::Irreversible9x7) return levels > 0 ? kIrreversibleRounding : 0;
    // Each level transforms in both directions: the first direction's rounding passes through
    // the second's low-pass, then both through the levels above.
    const double per_level = kLiftingRounding * cascade_l1(filter, 1) + kLiftingRounding;
    double sum = 0;
    for (int j = 0; j < levels; ++j) sum += per_level * std::pow(cascade_l1(filter, j), 2);
    return sum;
}

double colour_transform_rounding(WaveletFilter filter, int levels) {
    if (filter == WaveletFilter::Irreversible9x7 || levels == 0) return 0;
    // Red = Cr + Y - floor((Cb + Cr) / 4): one and a half more components' rounding, the
    // forward transform's floor (at most 3/4) through the low-pass, and the inverse's floor.
    return 1.5 * rounding_bound(filter, levels) +
           kLiftingRounding * (std::pow(cascade_l1(filter, levels), 2) + 1);
}

double overshoot_bound(WaveletFilter filter, int levels) {
    const double l1 = std::pow(cascade_l1(filter, levels), 2);
    return 255.0 * (l1 - 1) / 2 + rounding_bound(filter, levels);
}

}  // namespace platform::jpeg2000
