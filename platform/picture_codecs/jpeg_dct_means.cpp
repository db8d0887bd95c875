#include "platform/picture_codecs/jpeg_dct_means.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

// The orthonormal DCT basis: sample t of frequency u. A block's sample (x, y) is
// 128 + sum over u, v of F[v][u] · basis(u, x) · basis(v, y).
double basis(int u, int t) {
    static const std::array<std::array<double, 8>, 8> table = [] {
        std::array<std::array<double, 8>, 8> b{};
        for (int f = 0; f < 8; ++f)
            for (int x = 0; x < 8; ++x)
                b[f][x] = (f == 0 ? std::numbers::sqrt2 / 4 : 0.5) *
                          std::cos((2 * x + 1) * f * std::numbers::pi / 16);
        return b;
    }();
    return table[u][t];
}

// How far a sample may lie from its block's mean, per unit of the root of the block's AC
// energy: the largest norm of a sample's basis vector without the DC term, sqrt(1 - 1/64).
constexpr double kSpreadPerEnergy = 0.9922;
// What the decoder's integer inverse DCT may add to a sample beyond the exact transform.
constexpr double kSampleRounding = 1.5;
// A chroma block whose clamping bound from its spread exceeds this many levels per pixel is
// worked out sample by sample.
constexpr double kWorkOutFrom = 0.5;

// Each output channel as a sum of components, less 128 for the chroma ones.
constexpr double kYcc[3][3] = {{1, 0, 1.40200}, {1, -0.34414, -0.71414}, {1, 1.77200, 0}};

// E[max(-X, 0)] for X of mean m and RMS deviation s is at most this.
double below_zero(double m, double s) {
    return std::max(0.0, (std::sqrt(m * m + s * s) - m) / 2);
}

// The exact inverse DCT of a block: 64 samples, rows from the top, before clamping.
void inverse_dct(const int16_t* c, const uint16_t* quant, float* out) {
    // table[u][x]: basis u at sample x, so the loops below run along x.
    static const std::array<std::array<float, 8>, 8> table = [] {
        std::array<std::array<float, 8>, 8> t{};
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x) t[u][x] = static_cast<float>(basis(u, x));
        return t;
    }();
    float f[64];
    for (int k = 0; k < 64; ++k) f[k] = static_cast<float>(c[k]) * static_cast<float>(quant[k]);
    float rows[8][8] = {};  // per vertical frequency, the horizontal transform
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            const float coefficient = f[v * 8 + u];
            if (coefficient == 0) continue;
            for (int x = 0; x < 8; ++x) rows[v][x] += coefficient * table[u][x];
        }
    for (int y = 0; y < 8; ++y) {
        float* line = out + y * 8;
        for (int x = 0; x < 8; ++x) line[x] = 128;
        for (int v = 0; v < 8; ++v) {
            const float weight = table[v][y];
            for (int x = 0; x < 8; ++x) line[x] += rows[v][x] * weight;
        }
    }
}

// The samples that make pixel `x` of an axis, with their weights: the triangle filter's two
// (the edge sample standing in for the missing one at the picture's edges), or the one
// sample that covers it.
int kernel_of(int x, int step, bool fancy, int samples, int* sample, float* weight) {
    if (!fancy) {
        sample[0] = x / step;
        weight[0] = 1;
        return 1;
    }
    const int near = x / 2, far = std::clamp(x % 2 == 0 ? near - 1 : near + 1, 0, samples - 1);
    sample[0] = near;
    weight[0] = 0.75f;
    sample[1] = far;
    weight[1] = 0.25f;
    return 2;
}

}  // namespace

// The shares of one axis: per block, what its samples give each cell they reach (their
// filter weights at each pixel times the pixel's share of the cell) and the basis sums that
// weigh its coefficients.
DctCellMeans::Axis DctCellMeans::make_axis(int length, int samples, int step, bool fancy, int cells,
                                           int blocks) {
    const std::vector<AxisShare> pixels = pixel_shares(length, cells);
    std::vector<int> first(static_cast<size_t>(length) + 1, static_cast<int>(pixels.size()));
    for (size_t i = pixels.size(); i-- > 0;)
        first[static_cast<size_t>(pixels[i].source)] = static_cast<int>(i);
    for (int x = length; x-- > 0;) first[x] = std::min(first[x], first[x + 1]);

    Axis axis;
    axis.first.reserve(static_cast<size_t>(blocks) + 1);
    for (int b = 0; b < blocks; ++b) {
        axis.first.push_back(static_cast<int>(axis.shares.size()));
        const size_t begin = axis.shares.size();
        auto reach = [&](int t, int x, double weight) {
            if (x < 0 || x >= length) return;
            for (int i = first[x]; i < first[x + 1]; ++i) {
                const AxisShare& px = pixels[static_cast<size_t>(i)];
                auto at =
                    std::find_if(axis.shares.begin() + static_cast<long>(begin), axis.shares.end(),
                                 [&](const Share& s) { return s.cell == px.cell; });
                if (at == axis.shares.end()) {
                    axis.shares.push_back({px.cell, 0, true, {}});
                    at = axis.shares.end() - 1;
                }
                const double w = weight * px.fraction;
                at->weight += static_cast<float>(w);
                for (int u = 0; u < 8; ++u) at->basis[u] += static_cast<float>(w * basis(u, t));
            }
        };
        for (int t = 0; t < 8; ++t) {
            const int i = b * 8 + t;
            if (i >= samples) break;
            if (!fancy) {
                for (int x = i * step; x < (i + 1) * step; ++x) reach(t, x, 1.0);
                continue;
            }
            // The decoder's triangle filter doubles a sample into two pixels, each 3/4 of it
            // and 1/4 of the neighbour on its side; at the picture's edges the edge sample
            // stands in for the missing neighbour.
            reach(t, i == 0 ? 0 : 2 * i - 1, 0.25);
            reach(t, 2 * i, 0.75);
            reach(t, 2 * i + 1, 0.75);
            reach(t, i == samples - 1 ? 2 * i + 1 : 2 * i + 2, 0.25);
        }
        for (size_t k = begin; k < axis.shares.size(); ++k) {
            Share& share = axis.shares[k];
            for (int u = 1; u < 8; ++u)
                if (std::abs(share.basis[u]) > 1e-6f * share.weight) share.pure = false;
        }
    }
    axis.first.push_back(static_cast<int>(axis.shares.size()));
    return axis;
}

DctCellMeans::DctCellMeans(const DctLayout& layout, int cells_x, int cells_y)
    : layout_(layout), cells_x_(cells_x), cells_y_(cells_y) {
    for (const DctLayout::Component& c : layout.components) {
        Plane plane;
        plane.x = make_axis(layout.width, c.samples_x, c.sx, c.fancy_x, cells_x, c.blocks_x);
        plane.y = make_axis(layout.height, c.samples_y, c.sy, c.fancy_y, cells_y, c.blocks_y);
        // A pixel's share of a cell is at most 1 / the cell's size, and never more than 1.
        plane.sample_mass =
            static_cast<float>(c.sx * std::min(1.0, static_cast<double>(cells_x) / layout.width) *
                               c.sy * std::min(1.0, static_cast<double>(cells_y) / layout.height));
        planes_.push_back(std::move(plane));
    }
    if (layout.colour == DctLayout::Colour::Ycc) {
        const DctLayout::Component &luma = layout.components[0], &cb = layout.components[1],
                                   &cr = layout.components[2];
        by_chroma_ = luma.sx == 1 && luma.sy == 1 && cb.sx == cr.sx && cb.sy == cr.sy &&
                     cb.fancy_x == cr.fancy_x && cb.fancy_y == cr.fancy_y &&
                     cb.blocks_x == cr.blocks_x && cb.blocks_y == cr.blocks_y;
    }
}

void DctCellMeans::keep_rows(const std::vector<int>& rows, int cell_rows) {
    kept_rows_ = rows;
    stats_.clear();
    sums_.clear();
    open_rows_ = std::min(cell_rows, cells_y_);
    for (size_t c = 0; c < layout_.components.size(); ++c) {
        stats_.emplace_back(static_cast<size_t>(rows[c]) * layout_.components[c].blocks_x);
        sums_.emplace_back(static_cast<size_t>(open_rows_) * cells_x_);
    }
}

void DctCellMeans::release_row(int row) {
    for (std::vector<CellSums>& sums : sums_)
        std::fill_n(&sums[static_cast<size_t>(row % open_rows_) * cells_x_], cells_x_, CellSums{});
}

DctCellMeans::CellSums& DctCellMeans::sums_at(size_t component, size_t cell) {
    return sums_[component][cell / cells_x_ % open_rows_ * cells_x_ + cell % cells_x_];
}

const DctCellMeans::CellSums& DctCellMeans::sums_at(size_t component, size_t cell) const {
    return sums_[component][cell / cells_x_ % open_rows_ * cells_x_ + cell % cells_x_];
}

std::pair<int, int> DctCellMeans::block_rows_of(int component, int row) const {
    const Axis& y = planes_[static_cast<size_t>(component)].y;
    int first = -1, last = -1;
    for (size_t b = 0; b + 1 < y.first.size(); ++b)
        for (int s = y.first[b]; s < y.first[b + 1]; ++s)
            if (y.shares[static_cast<size_t>(s)].cell == row) {
                if (first < 0) first = static_cast<int>(b);
                last = static_cast<int>(b);
            }
    return {first, last};
}

std::pair<int, int> DctCellMeans::refine_rows_of(int component, int row) const {
    if (!by_chroma_) return block_rows_of(component, row);
    const DctLayout::Component& cb = layout_.components[1];
    const int box_h = 8 * cb.sy, ring = cb.fancy_y ? 1 : 0;
    const auto [y0, y1] = span_y(row);
    const int first = std::max(0, (y0 - ring) / box_h),
              last = std::min(cb.blocks_y - 1, (y1 - 1 + ring) / box_h);
    if (component != 0) return {first, last};
    return {std::max(0, first * cb.sy - ring),
            std::min(layout_.components[0].blocks_y - 1, last * cb.sy + cb.sy - 1 + ring)};
}

DctCellMeans::BlockStats DctCellMeans::stats_of(const int16_t* c, const uint16_t* quant) {
    // Eight running sums, so that the compiler may keep them in vector registers.
    float sums[8] = {};
    for (int k = 0; k < 64; k += 8)
        for (int j = 0; j < 8; ++j) {
            const float v = static_cast<float>(c[k + j]) * static_cast<float>(quant[k + j]);
            sums[j] += v * v;
        }
    const int dc = c[0] * quant[0];
    float energy = -static_cast<float>(dc) * static_cast<float>(dc);
    for (float s : sums) energy += s;
    // A block without AC terms is flat, and the decoder's value for it is known exactly.
    if (energy <= 0) return {128.0f + static_cast<float>((dc + 4) >> 3), 0, 0, true};
    const float root = std::sqrt(energy);
    return {128 + dc / 8.0f, root / 8,
            static_cast<float>(kSpreadPerEnergy) * root + static_cast<float>(kSampleRounding),
            false};
}

const DctCellMeans::BlockStats& DctCellMeans::stats(int component, int row, int column) const {
    const auto c = static_cast<size_t>(component);
    return stats_[c][static_cast<size_t>(row % kept_rows_[c]) * layout_.components[c].blocks_x +
                     column];
}

void DctCellMeans::add_block_row(int component, int block_row, const int16_t* blocks,
                                 const uint16_t* quant) {
    const Plane& plane = planes_[static_cast<size_t>(component)];
    const int blocks_x = static_cast<int>(plane.x.first.size()) - 1;
    BlockStats* kept =
        &stats_[static_cast<size_t>(component)]
               [static_cast<size_t>(block_row % kept_rows_[static_cast<size_t>(component)]) *
                blocks_x];
    const int y_begin = plane.y.first[static_cast<size_t>(block_row)],
              y_end = plane.y.first[static_cast<size_t>(block_row) + 1];
    const double block_mass = 64.0 * plane.sample_mass;
    std::array<float, 64> f{};
    for (int bx = 0; bx < blocks_x; ++bx) {
        const int16_t* c = blocks + static_cast<size_t>(bx) * 64;
        const BlockStats st = kept[bx] = stats_of(c, quant);
        if (y_begin == y_end) continue;
        // Where the samples can leave 0..255, what clamping them moves, per unit of mass.
        // (In single precision: this runs for every block.)
        const float rounding = st.flat ? 0.0f : static_cast<float>(kSampleRounding);
        auto below = [&st](float m) {
            return std::max(0.0f, (std::sqrt(m * m + st.rms * st.rms) - m) / 2);
        };
        const double raise = st.mean - st.spread < 0 ? below(st.mean - rounding) : 0;
        const double lower = st.mean + st.spread > 255 ? below(255 - st.mean - rounding) : 0;
        bool dequantised = false;
        for (int xs = plane.x.first[static_cast<size_t>(bx)];
             xs < plane.x.first[static_cast<size_t>(bx) + 1]; ++xs) {
            const Share& sx = plane.x.shares[static_cast<size_t>(xs)];
            for (int ys = y_begin; ys < y_end; ++ys) {
                const Share& sy = plane.y.shares[static_cast<size_t>(ys)];
                const double weight = static_cast<double>(sx.weight) * sy.weight;
                double value = st.mean * weight;
                if (!st.flat && !(sx.pure && sy.pure)) {
                    if (!dequantised) {
                        for (int k = 0; k < 64; ++k)
                            f[k] = static_cast<float>(c[k]) * static_cast<float>(quant[k]);
                        dequantised = true;
                    }
                    // The terms beyond the DC one that the cell's part of the block keeps.
                    double ac = 0;
                    if (sx.pure) {
                        for (int v = 1; v < 8; ++v) ac += f[v * 8] * sy.basis[v];
                        ac *= sx.basis[0];
                    } else if (sy.pure) {
                        for (int u = 1; u < 8; ++u) ac += f[u] * sx.basis[u];
                        ac *= sy.basis[0];
                    } else {
                        for (int v = 0; v < 8; ++v) {
                            float line = 0;
                            for (int u = 0; u < 8; ++u) line += f[v * 8 + u] * sx.basis[u];
                            ac += line * sy.basis[v];
                        }
                        ac -= f[0] * sx.basis[0] * sy.basis[0];
                    }
                    value += ac;
                }
                CellSums& cell = sums_at(static_cast<size_t>(component),
                                         static_cast<size_t>(sy.cell) * cells_x_ + sx.cell);
                cell.mean += value;
                cell.mass += block_mass;
                cell.mass_mean += block_mass * st.mean;
                cell.mass_square += block_mass * (st.mean * st.mean + st.rms * st.rms);
                cell.low = std::min(cell.low, st.mean - st.spread);
                cell.high = std::max(cell.high, st.mean + st.spread);
                // No more than the block's samples hold, nor than its part of the cell can.
                if (raise > 0)
                    cell.raised += std::min(block_mass * raise, weight * (st.spread - st.mean));
                if (lower > 0)
                    cell.lowered +=
                        std::min(block_mass * lower, weight * (st.mean + st.spread - 255));
            }
        }
    }
}

DctCellMeans::Clamping DctCellMeans::chroma_block_clamping(int bx, int by) const {
    // The pairs of this block (see refine_cell): its samples evenly, as if each covered its
    // own pixels, with the luma of its box and ring.
    const DctLayout::Component &luma = layout_.components[0], &cb = layout_.components[1];
    const int box_w = 8 * cb.sx, box_h = 8 * cb.sy;
    const int ring_x = cb.fancy_x ? 1 : 0, ring_y = cb.fancy_y ? 1 : 0;
    const double mass = static_cast<double>(box_w) * box_h;
    const double ring_mass =
        ring_x * 2 * box_h * 0.25 + ring_y * 2 * box_w * 0.25 + ring_x * ring_y * 4 * 0.0625;
    const BlockStats* chroma[2] = {&stats(1, by, bx), &stats(2, by, bx)};
    // The luma blocks of the box, then those of the ring.
    const int lx0 = bx * cb.sx, ly0 = by * cb.sy;
    double y_sum = 0, y_low = 1e9, y_high = -1e9;
    int n = 0;
    for (int ly = ly0; ly < std::min(ly0 + cb.sy, luma.blocks_y); ++ly)
        for (int lx = lx0; lx < std::min(lx0 + cb.sx, luma.blocks_x); ++lx) {
            y_sum += stats(0, ly, lx).mean;
            ++n;
        }
    const double y_mean = n > 0 ? y_sum / n : 128;
    double box_square = 0, ring_square = 0, y_raise = 0, y_lower = 0;
    for (int ly = std::max(0, ly0 - ring_y); ly < std::min(ly0 + cb.sy + ring_y, luma.blocks_y);
         ++ly)
        for (int lx = std::max(0, lx0 - ring_x); lx < std::min(lx0 + cb.sx + ring_x, luma.blocks_x);
             ++lx) {
            const BlockStats& st = stats(0, ly, lx);
            y_low = std::min<double>(y_low, st.mean - st.spread);
            y_high = std::max<double>(y_high, st.mean + st.spread);
            const bool in_box = lx >= lx0 && lx < lx0 + cb.sx && ly >= ly0 && ly < ly0 + cb.sy;
            const double d = st.mean - y_mean;
            (in_box ? box_square : ring_square) += 64 * (st.rms * st.rms + d * d);
            const double r = st.flat ? 0 : kSampleRounding;
            if (st.mean - st.spread < 0) y_raise += 64 * below_zero(st.mean - r, st.rms);
            if (st.mean + st.spread > 255) y_lower += 64 * below_zero(255 - st.mean - r, st.rms);
        }
    // The pairs' luma: its mean moves from the box's by what the ring brings in and takes
    // out; its spread takes in the ring at a quarter weight at most.
    const double y_shift =
        (std::sqrt(ring_mass * box_square) + std::sqrt(ring_mass * 0.25 * ring_square)) / mass;
    const double y_rms = std::sqrt((box_square + 0.25 * ring_square) / mass) + kSampleRounding;
    // A box past the picture's right or bottom edge: its blocks' means are not those of the
    // pixels, so only the range bounds the clamping there.
    const bool edge = (bx + 1) * box_w > layout_.width || (by + 1) * box_h > layout_.height;
    Clamping out;
    for (int ch = 0; ch < 3; ++ch) {
        double mean = y_mean, spread = y_rms + 0.5,
               shift = y_shift + kJpegComponentRoundingBound + 0.5;
        double up = y_raise / mass, down = y_lower / mass;
        double z_low = std::clamp(y_low, 0.0, 255.0) - 0.5,
               z_high = std::clamp(y_high, 0.0, 255.0) + 0.5;
        for (int c = 0; c < 2; ++c) {
            const double k = kYcc[ch][c + 1];
            if (k == 0) continue;
            const BlockStats& st = *chroma[c];
            const double r = st.flat ? 0 : kSampleRounding;
            mean += k * (st.mean - 128);
            spread += std::abs(k) * (st.rms + kSampleRounding);
            shift += std::abs(k) * (kJpegComponentRoundingBound + 0.5);
            const double raise = st.mean - st.spread < 0 ? below_zero(st.mean - r, st.rms) : 0;
            const double lower =
                st.mean + st.spread > 255 ? below_zero(255 - st.mean - r, st.rms) : 0;
            up += k > 0 ? k * raise : -k * lower;
            down += k > 0 ? k * lower : -k * raise;
            const double lo = std::clamp<double>(st.mean - st.spread, 0.0, 255.0) - 128,
                         hi = std::clamp<double>(st.mean + st.spread, 0.0, 255.0) - 128;
            z_low += (k > 0 ? k * lo : k * hi) - 0.5 * std::abs(k);
            z_high += (k > 0 ? k * hi : k * lo) + 0.5 * std::abs(k);
        }
        if (z_low < 0)
            out.up[ch] = mass * (edge ? -z_low : below_zero(mean - shift - down, spread));
        if (z_high > 255)
            out.down[ch] =
                mass * (edge ? z_high - 255 : below_zero(255 - mean - shift - up, spread));
    }
    return out;
}

void DctCellMeans::finish_row(int row, AreaMeans& out) const {
    for (int x = 0; x < cells_x_; ++x)
        cell_bounds(static_cast<size_t>(row) * cells_x_ + x, nullptr, out);
}

void DctCellMeans::cell_bounds(size_t cell, const Clamping* clamping, AreaMeans& out) const {
    const bool convert = layout_.colour == DctLayout::Colour::Ycc;
    const double rounding = convert ? kJpegRoundingBound : kJpegComponentRoundingBound;
    const size_t count = layout_.components.size();
    // Per component: the model's mean, the RMS spread of the decoder's samples around it,
    // their range, and how far clamping after the inverse DCT raises or lowers the mean.
    std::array<double, 3> mean{}, rms{}, raised{}, lowered{}, low{}, high{};
    for (size_t c = 0; c < count && c < 3; ++c) {
        const CellSums& s = sums_at(c, cell);
        mean[c] = s.mean;
        const double square = s.mass_square - 2 * s.mean * s.mass_mean + s.mean * s.mean * s.mass;
        rms[c] = std::sqrt(std::max(0.0, square)) + kSampleRounding;
        low[c] = s.low;
        high[c] = s.high;
        raised[c] = s.raised;
        lowered[c] = s.lowered;
    }
    for (int ch = 0; ch < 3; ++ch) {
        double estimate, up = rounding, down = rounding;
        if (!convert) {
            const size_t c = layout_.colour == DctLayout::Colour::Grey ? 0 : ch;
            estimate = mean[c];
            up += raised[c];
            down += lowered[c];
        } else {
            // After the conversion the decoder clamps again: where the converted samples can
            // leave 0..255, the spread of the whole cell bounds what that moves, or, tighter
            // where the cell holds areas of different colours, that of each chroma block.
            estimate = 0;
            double spread = 0.5, z_low = -0.5, z_high = 0.5;
            for (size_t c = 0; c < 3; ++c) {
                const double k = kYcc[ch][c], offset = c == 0 ? 0 : 128;
                if (k == 0) continue;
                estimate += k * (mean[c] - offset);
                spread += std::abs(k) * rms[c];
                const double lo = std::clamp(low[c], 0.0, 255.0) - offset,
                             hi = std::clamp(high[c], 0.0, 255.0) - offset;
                z_low += (k > 0 ? k * lo : k * hi) - 0.5 * std::abs(k);
                z_high += (k > 0 ? k * hi : k * lo) + 0.5 * std::abs(k);
                up += k > 0 ? k * raised[c] : -k * lowered[c];
                down += k > 0 ? k * lowered[c] : -k * raised[c];
            }
            double clamp_up = z_low < 0 ? below_zero(estimate - down, spread) : 0;
            double clamp_down = z_high > 255 ? below_zero(255 - estimate - up, spread) : 0;
            if (clamping != nullptr) {
                clamp_up = std::min(clamp_up, clamping->up[ch]);
                clamp_down = std::min(clamp_down, clamping->down[ch]);
            }
            up += clamp_up;
            down += clamp_down;
        }
        const double upper = std::min(255.0, estimate + up), lower = std::max(0.0, estimate - down);
        out.rgb[cell * 3 + ch] = static_cast<float>((upper + lower) / 2);
        out.bound[cell * 3 + ch] = static_cast<float>(std::max(0.0, upper - lower) / 2);
    }
}

std::pair<int, int> DctCellMeans::span_x(int column) const {
    const int64_t w = layout_.width;
    return {static_cast<int>(column * w / cells_x_),
            static_cast<int>(((column + 1) * w + cells_x_ - 1) / cells_x_)};
}

std::pair<int, int> DctCellMeans::span_y(int row) const {
    const int64_t h = layout_.height;
    return {static_cast<int>(row * h / cells_y_),
            static_cast<int>(((row + 1) * h + cells_y_ - 1) / cells_y_)};
}

void DctCellMeans::clamp_in_cell(int bx, int by, int column, int row, const BlockAt& block,
                                 const QuantOf& quant, LumaCache& cache, Clamping& bound) const {
    const DctLayout::Component& cb = layout_.components[1];
    const int box_w = 8 * cb.sx, box_h = 8 * cb.sy;
    const int ring_x = cb.fancy_x ? 1 : 0, ring_y = cb.fancy_y ? 1 : 0;
    // The pixels the block reaches, inside the cell.
    const auto [cx0, cx1] = span_x(column);
    const auto [cy0, cy1] = span_y(row);
    const int px0 = std::max(cx0, bx * box_w - ring_x), py0 = std::max(cy0, by * box_h - ring_y);
    const int px1 = std::min(cx1, (bx + 1) * box_w + ring_x),
              py1 = std::min(cy1, (by + 1) * box_h + ring_y);
    if (px0 >= px1 || py0 >= py1) {
        bound = {};
        return;
    }
    // Per pixel column and row: its share of the cell and the block's samples that make it.
    struct Taps {
        double share;
        int count;
        int at[2];
        float weight[2];
    };
    auto taps_of = [](int p, int step, bool fancy, int samples, int first_sample, double from,
                      double to) {
        Taps t{std::max(0.0, std::min(p + 1.0, to) - std::max(static_cast<double>(p), from)),
               0,
               {},
               {}};
        int sample[2];
        float weight[2];
        const int n = kernel_of(p, step, fancy, samples, sample, weight);
        for (int i = 0; i < n; ++i)
            if (sample[i] >= first_sample && sample[i] < first_sample + 8) {
                t.at[t.count] = sample[i] - first_sample;
                t.weight[t.count++] = weight[i];
            }
        return t;
    };
    const double cell_w = static_cast<double>(layout_.width) / cells_x_,
                 cell_h = static_cast<double>(layout_.height) / cells_y_;
    constexpr int kMaxReach = 8 * 4 + 2;
    Taps columns[kMaxReach], rows[kMaxReach];
    for (int x = px0; x < px1; ++x)
        columns[x - px0] = taps_of(x, cb.sx, cb.fancy_x, cb.samples_x, bx * 8, column * cell_w,
                                   (column + 1) * cell_w);
    for (int y = py0; y < py1; ++y)
        rows[y - py0] =
            taps_of(y, cb.sy, cb.fancy_y, cb.samples_y, by * 8, row * cell_h, (row + 1) * cell_h);

    // The chroma samples, and what each adds to each channel at least and at most, with what
    // the decoder's rounding can add (inverse DCT, upsampling, colour tables).
    float chroma[2][64];
    inverse_dct(block(1, by, bx), quant(1), chroma[0]);
    inverse_dct(block(2, by, bx), quant(2), chroma[1]);
    constexpr double kPairRounding = kSampleRounding + 0.5;
    float add_low[3][64], add_high[3][64];
    for (int ch = 0; ch < 3; ++ch)
        for (int at = 0; at < 64; ++at) {
            double low = -0.5, high = 0.5;
            for (int c = 0; c < 2; ++c) {
                const double k = kYcc[ch][c + 1];
                if (k == 0) continue;
                const double lo = std::clamp(chroma[c][at] - kPairRounding, 0.0, 255.0) - 128,
                             hi = std::clamp(chroma[c][at] + kPairRounding, 0.0, 255.0) - 128;
                low += k * (k > 0 ? lo : hi) - 0.5 * std::abs(k);
                high += k * (k > 0 ? hi : lo) + 0.5 * std::abs(k);
            }
            add_low[ch][at] = static_cast<float>(low);
            add_high[ch][at] = static_cast<float>(high);
        }
    // The luma of those pixels.
    const int lbx0 = px0 / 8, lby0 = py0 / 8, lbx1 = (px1 - 1) / 8, lby1 = (py1 - 1) / 8;
    const int luma_w = (lbx1 - lbx0 + 1) * 8;
    float luma[(kMaxReach / 8 + 2) * 8 * (kMaxReach / 8 + 2) * 8];
    for (int ly = lby0; ly <= lby1; ++ly)
        for (int lx = lbx0; lx <= lbx1; ++lx) {
            const auto cached =
                std::find(cache.blocks.begin(), cache.blocks.end(), std::pair{lx, ly});
            const float* samples;
            if (cached != cache.blocks.end()) {
                samples = cache.samples[static_cast<size_t>(cached - cache.blocks.begin())].data();
            } else {
                cache.blocks.emplace_back(lx, ly);
                cache.samples.emplace_back();
                inverse_dct(block(0, ly, lx), quant(0), cache.samples.back().data());
                samples = cache.samples.back().data();
            }
            for (int r = 0; r < 8; ++r)
                std::copy_n(samples + r * 8, 8,
                            &luma[((ly - lby0) * 8 + r) * luma_w + (lx - lbx0) * 8]);
        }

    // Only the channels and sides that can clamp at all.
    int lows[3], highs[3], low_count = 0, high_count = 0;
    for (int ch = 0; ch < 3; ++ch) {
        if (bound.up[ch] > 0) lows[low_count++] = ch;
        if (bound.down[ch] > 0) highs[high_count++] = ch;
    }
    float low_sum[3] = {}, high_sum[3] = {};
    const auto rounding = static_cast<float>(kSampleRounding);
    for (int y = py0; y < py1; ++y) {
        const Taps& ty = rows[y - py0];
        if (ty.share == 0 || ty.count == 0) continue;
        const float* luma_row = &luma[(y - lby0 * 8) * luma_w];
        for (int x = px0; x < px1; ++x) {
            const Taps& tx = columns[x - px0];
            if (tx.share == 0 || tx.count == 0) continue;
            const float value = luma_row[x - lbx0 * 8];
            const float y_low = std::clamp(value - rounding, 0.0f, 255.0f),
                        y_high = std::clamp(value + rounding, 0.0f, 255.0f);
            const auto share = static_cast<float>(tx.share * ty.share);
            for (int j = 0; j < ty.count; ++j)
                for (int i = 0; i < tx.count; ++i) {
                    const int at = ty.at[j] * 8 + tx.at[i];
                    const float w = share * tx.weight[i] * ty.weight[j];
                    for (int k = 0; k < low_count; ++k)
                        low_sum[k] += w * std::max(0.0f, -(y_low + add_low[lows[k]][at]));
                    for (int k = 0; k < high_count; ++k)
                        high_sum[k] += w * std::max(0.0f, y_high + add_high[highs[k]][at] - 255);
                }
        }
    }
    std::array<double, 3> up{}, down{};
    for (int k = 0; k < low_count; ++k) up[lows[k]] = low_sum[k];
    for (int k = 0; k < high_count; ++k) down[highs[k]] = high_sum[k];
    for (int ch = 0; ch < 3; ++ch) {
        bound.up[ch] = std::min(bound.up[ch], up[ch]);
        bound.down[ch] = std::min(bound.down[ch], down[ch]);
    }
}

void DctCellMeans::refine_cell(int row, int column, const StillOpen& open, const BlockAt& block,
                               const QuantOf& quant, AreaMeans& out) const {
    if (!by_chroma_) return;
    const DctLayout::Component& cb = layout_.components[1];
    const int box_w = 8 * cb.sx, box_h = 8 * cb.sy;
    const int ring_x = cb.fancy_x ? 1 : 0, ring_y = cb.fancy_y ? 1 : 0;
    const double mass = static_cast<double>(box_w) * box_h;
    const double area = static_cast<double>(layout_.width) / cells_x_ * layout_.height / cells_y_;
    const auto [x0, x1] = span_x(column);
    const auto [y0, y1] = span_y(row);
    struct Group {
        int bx, by;
        Clamping bound;
        double widest;  // per pixel
        double gain;    // roughly what working it out may take off the cell
    };
    std::vector<Group> groups;
    Clamping sum;
    for (int by = std::max(0, (y0 - ring_y) / box_h);
         by <= std::min(cb.blocks_y - 1, (y1 - 1 + ring_y) / box_h); ++by)
        for (int bx = std::max(0, (x0 - ring_x) / box_w);
             bx <= std::min(cb.blocks_x - 1, (x1 - 1 + ring_x) / box_w); ++bx) {
            const Clamping c = chroma_block_clamping(bx, by);
            double widest = 0;
            for (int ch = 0; ch < 3; ++ch) {
                sum.up[ch] += c.up[ch];
                sum.down[ch] += c.down[ch];
                widest = std::max(widest, (c.up[ch] + c.down[ch]) / mass);
            }
            // What working it out can take off the cell at most: its whole bound where most
            // of it lies in the cell.
            const int inside =
                (std::min(x1, (bx + 1) * box_w + ring_x) - std::max(x0, bx * box_w - ring_x)) *
                (std::min(y1, (by + 1) * box_h + ring_y) - std::max(y0, by * box_h - ring_y));
            if (widest > 0)
                groups.push_back(
                    {bx, by, c, widest, widest * mass * std::min(1.0, 2.0 * inside / mass)});
        }
    // Both the bounds of finish_row and these hold: keep the tighter side of each.
    const size_t cell = static_cast<size_t>(row) * cells_x_ + column;
    std::array<float, 3> upper, lower;
    for (int ch = 0; ch < 3; ++ch) {
        upper[ch] = out.rgb[cell * 3 + ch] + out.bound[cell * 3 + ch];
        lower[ch] = out.rgb[cell * 3 + ch] - out.bound[cell * 3 + ch];
    }
    auto update = [&] {
        Clamping per_pixel = sum;
        for (int ch = 0; ch < 3; ++ch) {
            per_pixel.up[ch] /= area;
            per_pixel.down[ch] /= area;
        }
        cell_bounds(cell, &per_pixel, out);
        for (int ch = 0; ch < 3; ++ch) {
            upper[ch] = std::min(upper[ch], out.rgb[cell * 3 + ch] + out.bound[cell * 3 + ch]);
            lower[ch] = std::max(lower[ch], out.rgb[cell * 3 + ch] - out.bound[cell * 3 + ch]);
            out.rgb[cell * 3 + ch] = (upper[ch] + lower[ch]) / 2;
            out.bound[cell * 3 + ch] = std::max(0.0f, upper[ch] - lower[ch]) / 2;
        }
        return open(&out.rgb[cell * 3], &out.bound[cell * 3]);
    };
    if (!update()) return;
    {
        // Were clamping to move nothing at all, would the cell still be open? Then working
        // the groups out cannot settle it. (Asked of the cell itself, then put back.)
        const std::array<float, 3> rgb = {out.rgb[cell * 3], out.rgb[cell * 3 + 1],
                                          out.rgb[cell * 3 + 2]},
                                   bound = {out.bound[cell * 3], out.bound[cell * 3 + 1],
                                            out.bound[cell * 3 + 2]};
        const Clamping none;
        cell_bounds(cell, &none, out);
        for (int ch = 0; ch < 3; ++ch) {
            const float up = std::min(upper[ch], out.rgb[cell * 3 + ch] + out.bound[cell * 3 + ch]),
                        down =
                            std::max(lower[ch], out.rgb[cell * 3 + ch] - out.bound[cell * 3 + ch]);
            out.rgb[cell * 3 + ch] = (up + down) / 2;
            out.bound[cell * 3 + ch] = std::max(0.0f, up - down) / 2;
        }
        const bool hopeless = open(&out.rgb[cell * 3], &out.bound[cell * 3]);
        std::copy(rgb.begin(), rgb.end(), &out.rgb[cell * 3]);
        std::copy(bound.begin(), bound.end(), &out.bound[cell * 3]);
        if (hopeless) return;
    }
    std::sort(groups.begin(), groups.end(),
              [](const Group& a, const Group& b) { return a.gain > b.gain; });
    LumaCache cache;
    for (Group& g : groups) {
        if (g.widest < kWorkOutFrom) continue;
        Clamping worked = g.bound;
        clamp_in_cell(g.bx, g.by, column, row, block, quant, cache, worked);
        for (int ch = 0; ch < 3; ++ch) {
            sum.up[ch] -= g.bound.up[ch] - worked.up[ch];
            sum.down[ch] -= g.bound.down[ch] - worked.down[ch];
        }
        if (!update()) return;
    }
}

}  // namespace platform
