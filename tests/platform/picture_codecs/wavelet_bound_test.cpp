// The bound on how far a reduced JPEG 2000 decode's cell means stray from the full-size
// decode's: its weights against the filters and the codec itself, its worst case against
// every picture of a small cell, and pictures built to reach it.
#include "platform/picture_codecs/wavelet_bound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>

#include "platform/picture_codecs/jpeg2000_decoder.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "tests/support/picture_layouts.h"

namespace {

using platform::jpeg2000::full_size_weights;
using platform::jpeg2000::SampleWeights;
using platform::jpeg2000::WaveletFilter;

constexpr uint64_t kNoLimit = UINT64_MAX;

double weight_at(const SampleWeights& s, int64_t i) {
    const int64_t at = i - s.first;
    return at >= 0 && at < static_cast<int64_t>(s.w.size()) ? s.w[static_cast<size_t>(at)] : 0.0;
}

double sum_of(const SampleWeights& s) {
    return std::accumulate(s.w.begin(), s.w.end(), 0.0);
}

// Where the tiles of size `tile` (their grid starting at 0) cut [origin, origin + length).
std::vector<int64_t> tile_edges(int64_t origin, int64_t length, int64_t tile) {
    std::vector<int64_t> out{origin};
    if (tile > 0)
        for (int64_t t = (origin / tile + 1) * tile; t < origin + length; t += tile)
            out.push_back(t);
    out.push_back(origin + length);
    return out;
}

TEST(WaveletBound, OneSampleWeighsTheFullSizeSamplesByTheFilter) {
    struct Case {
        const char* name;
        WaveletFilter filter;
        int levels;
        int64_t sample;
        std::vector<int64_t> tiles;
        std::vector<std::pair<int64_t, double>> expected;  // some weights that must be there
    };
    const std::vector<Case> cases = {
        {"5/3 inside",
         WaveletFilter::Reversible5x3,
         1,
         10,
         {0, 100},
         {{18, -1 / 8.0}, {19, 2 / 8.0}, {20, 6 / 8.0}, {21, 2 / 8.0}, {22, -1 / 8.0}}},
        // At a tile's first sample the taps before it fold back onto the samples after it.
        {"5/3 at a tile's start",
         WaveletFilter::Reversible5x3,
         1,
         16,
         {0, 32, 64},
         {{31, 0}, {32, 6 / 8.0}, {33, 4 / 8.0}, {34, -2 / 8.0}}},
        // A band starting at an odd sample: its last one before the next tile folds too.
        {"5/3 at a tile's end",
         WaveletFilter::Reversible5x3,
         1,
         15,
         {1, 31, 64},
         {{28, -2 / 8.0}, {29, 4 / 8.0}, {30, 6 / 8.0}, {31, 0}}},
        {"9/7 inside",
         WaveletFilter::Irreversible9x7,
         1,
         10,
         {0, 100},
         {{16, 0.026748757410810}, {20, 0.602949018236358}, {24, 0.026748757410810}}},
        // Two levels: the filter applied to itself, spread twice as far.
        {"5/3 two levels",
         WaveletFilter::Reversible5x3,
         2,
         10,
         {0, 100},
         {{34, 1 / 64.0}, {36, -8 / 64.0}, {40, 32 / 64.0}, {46, 1 / 64.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto w = full_size_weights({c.sample, {1.0}}, c.filter, c.levels, c.tiles);
        ASSERT_TRUE(w);
        EXPECT_NEAR(sum_of(*w), 1.0, 1e-12);
        for (const auto& [i, v] : c.expected) EXPECT_NEAR(weight_at(*w, i), v, 1e-12) << i;
        // Nothing crosses into another tile.
        const auto tile =
            std::upper_bound(c.tiles.begin(), c.tiles.end(), c.sample << c.levels) - 1;
        for (size_t i = 0; i < w->w.size(); ++i)
            if (w->w[i] != 0) {
                EXPECT_GE(w->first + static_cast<int64_t>(i), *tile);
                EXPECT_LT(w->first + static_cast<int64_t>(i), *(tile + 1));
            }
    }
    // A sample outside every tile's band has no weights to give.
    const std::vector<int64_t> one_tile{0, 64};
    EXPECT_FALSE(full_size_weights({70, {1.0}}, WaveletFilter::Reversible5x3, 1, one_tile));
}

TEST(WaveletBound, DifferenceBoundIsTheWorstOfAllPictures) {
    // Small weightings (the reduced one partly negative, as the filters' are) against every
    // black-and-white picture of their samples: the bound is the worst difference exactly.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> any(-0.3, 1.0);
    auto weighting = [&](int n, bool negative) {
        SampleWeights s{static_cast<int64_t>(random() % 2), {}};
        for (int i = 0; i < n; ++i) s.w.push_back(negative ? any(random) : std::abs(any(random)));
        const double sum = sum_of(s);
        for (double& v : s.w) v /= sum;
        return s;
    };
    for (int round = 0; round < 20; ++round) {
        const SampleWeights wx = weighting(3, true), wy = weighting(3, true);
        const SampleWeights cx = weighting(2, false), cy = weighting(3, false);
        // Samples 0..3 in each direction cover every weighting above.
        constexpr int kSide = 4;
        double worst = 0;
        for (uint32_t picture = 0; picture < (1u << (kSide * kSide)); picture += 1) {
            double d = 0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    if (picture >> (y * kSide + x) & 1)
                        d += 255 * (weight_at(wx, x) * weight_at(wy, y) -
                                    weight_at(cx, x) * weight_at(cy, y));
            worst = std::max(worst, std::abs(d));
        }
        EXPECT_NEAR(platform::jpeg2000::separable_difference_bound(wx, wy, cx, cy), worst, 1e-6)
            << "round " << round;
    }
}

// A grey picture's samples as the codec decodes them at level `levels` (0: full size), with
// the absolute index of the first.
struct Samples {
    int64_t first_x, first_y;
    int width, height;
    std::vector<int32_t> v;
    int32_t at(int64_t x, int64_t y) const {
        return v[static_cast<size_t>((y - first_y) * width + (x - first_x))];
    }
};

Samples decode_level(const std::vector<uint8_t>& file, int width, int height, int levels) {
    const auto decoder = platform::jpeg2000::open_decoder(
        file, static_cast<uint64_t>(width >> levels), static_cast<uint64_t>(height >> levels),
        kNoLimit, nullptr);
    EXPECT_TRUE(decoder);
    if (!decoder) return {};
    EXPECT_EQ(decoder->reduction, static_cast<uint32_t>(levels));
    EXPECT_TRUE(platform::jpeg2000::decode(*decoder, nullptr, nullptr));
    // The component's origin is given at full size; a level's first sample is its image.
    const opj_image_comp_t& comp = decoder->image->comps[0];
    auto at_level = [levels](int64_t v) { return (v + (int64_t{1} << levels) - 1) >> levels; };
    Samples out{at_level(comp.x0),
                at_level(comp.y0),
                static_cast<int>(comp.w),
                static_cast<int>(comp.h),
                {}};
    out.v.assign(comp.data, comp.data + size_t{comp.w} * comp.h);
    return out;
}

TEST(WaveletBound, ReducedSamplesAreTheLowPassOfTheFullSizeDecode) {
    // Every sample of a lower level against the full-size decode weighed as the weights say:
    // the filters, their borders at the picture's and the tiles' edges, odd origins and sizes
    // are the codec's own. Samples stay within 100..155, so no low-pass reaches 0 or 255.
    struct Case {
        const char* name;
        int width, height;
        float ratio;
        test_support::Jpeg2000Layout layout;
    };
    test_support::Jpeg2000Layout tiled_at_5{};
    tiled_at_5.grey = true;
    tiled_at_5.tile_size = 64;
    tiled_at_5.origin = 5;
    test_support::Jpeg2000Layout lossy_tiled_at_3 = tiled_at_5;
    lossy_tiled_at_3.tile_size = 48;
    lossy_tiled_at_3.origin = 3;
    test_support::Jpeg2000Layout from5 = tiled_at_5;
    from5.tile_size = 0;
    test_support::Jpeg2000Layout tiled = tiled_at_5;
    tiled.origin = 0;
    test_support::Jpeg2000Layout plain{};
    plain.grey = true;
    const std::vector<Case> cases = {
        {"5/3, one tile", 160, 96, 0, plain},
        {"5/3, tiles of 64 from 5, odd size", 203, 157, 0, tiled_at_5},
        {"5/3, from 5", 203, 157, 0, from5},
        {"5/3, tiles of 64", 203, 157, 0, tiled},
        {"9/7 nearly lossless, tiles of 48 from 3", 181, 131, 1.5f, lossy_tiled_at_3},
    };
    std::mt19937 random(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DecodedPicture picture{c.width, c.height, {}};
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const auto v = static_cast<uint8_t>(100 + (x * 7 + y * 3) % 40 + random() % 16);
                picture.rgb.insert(picture.rgb.end(), {v, v, v});
            }
        const std::vector<uint8_t> file = test_support::encode_jpeg2000(
            picture, test_support::Jpeg2000Container::Codestream, c.ratio, c.layout);
        ASSERT_FALSE(file.empty());
        const WaveletFilter filter =
            c.ratio > 0 ? WaveletFilter::Irreversible9x7 : WaveletFilter::Reversible5x3;
        const Samples full = decode_level(file, c.width, c.height, 0);
        const auto tiles_x = tile_edges(c.layout.origin, c.width, c.layout.tile_size);
        const auto tiles_y = tile_edges(c.layout.origin, c.height, c.layout.tile_size);
        for (int levels : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << levels << " levels");
            const Samples reduced = decode_level(file, c.width, c.height, levels);
            ASSERT_FALSE(reduced.v.empty());
            double worst = 0;
            for (int64_t ky = reduced.first_y; ky < reduced.first_y + reduced.height; ++ky) {
                const auto wy = full_size_weights({ky, {1.0}}, filter, levels, tiles_y);
                ASSERT_TRUE(wy);
                for (int64_t kx = reduced.first_x; kx < reduced.first_x + reduced.width; ++kx) {
                    const auto wx = full_size_weights({kx, {1.0}}, filter, levels, tiles_x);
                    ASSERT_TRUE(wx);
                    double predicted = 0, spread = 0;
                    for (size_t j = 0; j < wy->w.size(); ++j)
                        for (size_t i = 0; i < wx->w.size(); ++i) {
                            const double w = wx->w[i] * wy->w[j];
                            if (w == 0) continue;  // the weights' ends may lie outside
                            predicted += w * full.at(wx->first + static_cast<int64_t>(i),
                                                     wy->first + static_cast<int64_t>(j));
                            spread += std::abs(w);
                        }
                    // The reversible transform rounds at each level; the irreversible one is
                    // exact, but both decodes round their samples.
                    const double tolerance =
                        filter == WaveletFilter::Reversible5x3
                            ? platform::jpeg2000::rounding_bound(filter, levels)
                            : 0.5 + 0.5 * spread + 0.01;
                    const double error = std::abs(reduced.at(kx, ky) - predicted);
                    worst = std::max(worst, error);
                    ASSERT_LE(error, tolerance) << "sample " << kx << "," << ky;
                }
            }
            std::printf("%s, %d levels: worst %.3f\n", c.name, levels, worst);
        }
    }
}

}  // namespace

// The weights of one axis of a grey picture of `length` pixels dropping `levels` levels
// (one tile): per cell, the full-size decode's and the reduced decode's carried down.
struct AxisCells {
    std::vector<SampleWeights> full, reduced;
};

AxisCells axis_cells(int64_t length, int cells, WaveletFilter filter, int levels) {
    const int64_t scale = int64_t{1} << levels;
    const std::vector<int64_t> tiles{0, length};
    AxisCells out;
    for (int cell = 0; cell < cells; ++cell) {
        // In units of 1 / (2 · cells) pixel: a cell is 2 · length units long.
        const int64_t lo = 2 * cell * length, hi = 2 * (cell + 1) * length;
        auto overlap = [&](int64_t a, int64_t b) {  // a, b in half pixels
            const int64_t from = std::max(a * cells, lo), to = std::min(b * cells, hi);
            return to > from ? static_cast<double>(to - from) / static_cast<double>(hi - lo) : 0;
        };
        SampleWeights full{0, std::vector<double>(static_cast<size_t>(length))};
        for (int64_t n = 0; n < length; ++n)
            full.w[static_cast<size_t>(n)] = overlap(2 * n, 2 * n + 2);
        // A reduced sample k stands for [k·2^r + ½ - 2^r/2, k·2^r + ½ + 2^r/2), cut to the
        // picture.
        const int64_t count = (length + scale - 1) / scale;
        SampleWeights reduced{0, std::vector<double>(static_cast<size_t>(count))};
        for (int64_t k = 0; k < count; ++k)
            reduced.w[static_cast<size_t>(k)] =
                overlap(std::clamp(2 * k * scale + 1 - scale, int64_t{0}, 2 * length),
                        std::clamp(2 * k * scale + 1 + scale, int64_t{0}, 2 * length));
        out.full.push_back(full);
        out.reduced.push_back(*full_size_weights(reduced, filter, levels, tiles));
    }
    return out;
}

TEST(WaveletBound, PicturesBuiltOnTheBoundReachItAndStayWithin) {
    // Around every third cell across and down, the picture that makes that cell's reduced mean
    // stray most: white where the reduced weighting exceeds the cell's own, black elsewhere
    // (and the reverse for every other such cell, to stray the other way). 1601 × 479 grey at
    // 8 samples per cell drops one level. The decodes must stray nearly as far as the
    // filters' bound says, and never further than the bounds the decoder gives.
    constexpr int kWidth = 1601, kHeight = 479, kCellsX = 96, kCellsY = 28, kLevels = 1;
    // The irreversible coding itself blurs the sharpest of these pictures a little: less of
    // the bound is reached there.
    for (const auto& [name, filter, ratio, reach] :
         {std::tuple{"5/3 lossless", WaveletFilter::Reversible5x3, 0.0f, 0.9},
          std::tuple{"9/7 nearly lossless", WaveletFilter::Irreversible9x7, 1.2f, 0.5}}) {
        SCOPED_TRACE(name);
        const AxisCells xs = axis_cells(kWidth, kCellsX, filter, kLevels);
        const AxisCells ys = axis_cells(kHeight, kCellsY, filter, kLevels);
        platform::DecodedPicture picture{kWidth, kHeight,
                                         std::vector<uint8_t>(size_t{kWidth} * kHeight * 3, 128)};
        std::vector<std::pair<int, int>> built;
        for (int cy = 1; cy < kCellsY; cy += 3)
            for (int cx = 1; cx < kCellsX; cx += 3) {
                built.emplace_back(cx, cy);
                const bool white_where_reduced = (cx + cy) % 2 == 0;
                const SampleWeights &wx = xs.reduced[cx], &wy = ys.reduced[cy];
                const SampleWeights &fx = xs.full[cx], &fy = ys.full[cy];
                for (int64_t y = wy.first; y < wy.first + static_cast<int64_t>(wy.w.size()); ++y)
                    for (int64_t x = wx.first; x < wx.first + static_cast<int64_t>(wx.w.size());
                         ++x) {
                        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                        const double d = weight_at(wx, x) * weight_at(wy, y) -
                                         weight_at(fx, x) * weight_at(fy, y);
                        if (std::abs(d) < 1e-12) continue;  // no matter what lies there
                        const bool white = (d > 0) == white_where_reduced;
                        std::fill_n(&picture.rgb[(static_cast<size_t>(y) * kWidth + x) * 3], 3,
                                    white ? 255 : 0);
                    }
            }
        test_support::Jpeg2000Layout grey{};
        grey.grey = true;
        grey.reversible = filter == WaveletFilter::Reversible5x3;
        const std::vector<uint8_t> file = test_support::encode_jpeg2000(
            picture, test_support::Jpeg2000Container::Codestream, ratio, grey);
        const auto full = platform::jpeg2000_area_means(file, kCellsX, kCellsY, 0, kNoLimit);
        const auto reduced = platform::jpeg2000_area_means(file, kCellsX, kCellsY, 8, kNoLimit);
        ASSERT_TRUE(full && reduced);
        double least_reached = 1;
        for (const auto& [cx, cy] : built) {
            const size_t at = (static_cast<size_t>(cy) * kCellsX + cx) * 3;
            const double linear = platform::jpeg2000::separable_difference_bound(
                xs.reduced[cx], ys.reduced[cy], xs.full[cx], ys.full[cy]);
            const double strayed = reduced->rgb[at] - full->rgb[at];
            EXPECT_LE(strayed, reduced->below[at]) << cx << "," << cy;
            EXPECT_GE(strayed, -reduced->above[at]) << cx << "," << cy;
            least_reached = std::min(least_reached, std::abs(strayed) / linear);
        }
        // What rounding and clamping take away leaves nearly all of it.
        EXPECT_GT(least_reached, reach);
        std::printf("%s: every built cell strays at least %.0f %% of its bound\n", name,
                    100 * least_reached);
    }
}
