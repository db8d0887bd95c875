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
    const double scale = u == 0 ? std::numbers::sqrt2 / 4 : 0.5;
    return scale * std::cos((2 * t + 1) * u * std::numbers::pi / 16);
}

// How far a sample may lie from its block's mean, per unit of the root of the block's AC
// energy: the largest norm of a sample's basis vector without the DC term, sqrt(1 - 1/64).
constexpr double kSpreadPerEnergy = 0.9922;
// What the decoder's integer inverse DCT may add to a sample beyond the exact transform.
constexpr double kSampleRounding = 1.5;
// A chroma block whose clamping bound from its spread exceeds this many levels per pixel is
// worked out sample by sample.
constexpr double kWorkOutFrom = 8.0;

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

// What each sample of one axis gives each cell: sum over the pixels it reaches of its
// filter weight there times the pixel's share of the cell.
std::vector<std::vector<std::pair<int, double>>> sample_weights(int length, int samples, int step,
                                                                bool fancy, int cells) {
    const std::vector<AxisShare> pixels = pixel_shares(length, cells);
    std::vector<size_t> first(static_cast<size_t>(length) + 1, pixels.size());
    for (size_t i = pixels.size(); i-- > 0;) first[static_cast<size_t>(pixels[i].source)] = i;
    for (int x = length; x-- > 0;) first[x] = std::min(first[x], first[x + 1]);

    std::vector<std::vector<std::pair<int, double>>> out(static_cast<size_t>(samples));
    auto reach = [&](int sample, int x, double weight) {
        if (x < 0 || x >= length) return;
        auto& cells_of = out[static_cast<size_t>(sample)];
        for (size_t i = first[x]; i < first[x + 1]; ++i) {
            const AxisShare& s = pixels[i];
            auto found = std::find_if(cells_of.begin(), cells_of.end(),
                                      [&](const auto& c) { return c.first == s.cell; });
            if (found == cells_of.end())
                cells_of.emplace_back(s.cell, weight * s.fraction);
            else
                found->second += weight * s.fraction;
        }
    };
    for (int i = 0; i < samples; ++i) {
        if (!fancy) {
            for (int x = i * step; x < (i + 1) * step; ++x) reach(i, x, 1.0);
            continue;
        }
        // The decoder's triangle filter doubles a sample into two pixels, each 3/4 of it and
        // 1/4 of the neighbour on its side; at the picture's edges the edge sample stands in
        // for the missing neighbour.
        reach(i, i == 0 ? 0 : 2 * i - 1, 0.25);
        reach(i, 2 * i, 0.75);
        reach(i, 2 * i + 1, 0.75);
        reach(i, i == samples - 1 ? 2 * i + 1 : 2 * i + 2, 0.25);
    }
    return out;
}

}  // namespace

DctCellMeans::DctCellMeans(const DctLayout& layout, int cells_x, int cells_y)
    : layout_(layout), cells_x_(cells_x), cells_y_(cells_y) {
    auto make_axis = [](const std::vector<std::vector<std::pair<int, double>>>& weights,
                        int blocks) {
        Axis axis;
        for (int b = 0; b < blocks; ++b) {
            axis.first.push_back(static_cast<int>(axis.shares.size()));
            const size_t begin = axis.shares.size();
            for (int t = 0; t < 8; ++t) {
                const size_t sample = static_cast<size_t>(b) * 8 + t;
                if (sample >= weights.size()) break;
                for (const auto& [cell, weight] : weights[sample]) {
                    auto at = std::find_if(axis.shares.begin() + static_cast<long>(begin),
                                           axis.shares.end(),
                                           [cell](const Share& s) { return s.cell == cell; });
                    if (at == axis.shares.end()) {
                        axis.shares.push_back({cell, 0, true, {}});
                        at = axis.shares.end() - 1;
                    }
                    at->weight += static_cast<float>(weight);
                    for (int u = 0; u < 8; ++u)
                        at->basis[u] += static_cast<float>(weight * basis(u, t));
                }
            }
            for (size_t s = begin; s < axis.shares.size(); ++s) {
                Share& share = axis.shares[s];
                for (int u = 1; u < 8; ++u)
                    if (std::abs(share.basis[u]) > 1e-6f * share.weight) share.pure = false;
            }
        }
        axis.first.push_back(static_cast<int>(axis.shares.size()));
        return axis;
    };
    for (const DctLayout::Component& c : layout.components) {
        Plane plane;
        plane.x = make_axis(sample_weights(layout.width, c.samples_x, c.sx, c.fancy_x, cells_x),
                            c.blocks_x);
        plane.y = make_axis(sample_weights(layout.height, c.samples_y, c.sy, c.fancy_y, cells_y),
                            c.blocks_y);
        // A pixel's share of a cell is at most 1 / the cell's size, and never more than 1.
        plane.sample_mass =
            static_cast<float>(c.sx * std::min(1.0, static_cast<double>(cells_x) / layout.width) *
                               c.sy * std::min(1.0, static_cast<double>(cells_y) / layout.height));
        planes_.push_back(std::move(plane));
        sums_.emplace_back(static_cast<size_t>(cells_x) * cells_y);
    }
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

DctCellMeans::BlockStats DctCellMeans::stats_of(const int16_t* c, const uint16_t* quant) {
    float energy = 0;
    for (int k = 1; k < 64; ++k) {
        const float v = static_cast<float>(c[k]) * static_cast<float>(quant[k]);
        energy += v * v;
    }
    const int dc = c[0] * quant[0];
    // A block without AC terms is flat, and the decoder's value for it is known exactly.
    if (energy == 0) return {128.0 + ((dc + 4) >> 3), 0, 0, true};
    const double root = std::sqrt(static_cast<double>(energy));
    return {128 + dc / 8.0, root / 8, kSpreadPerEnergy * root + kSampleRounding, false};
}

void DctCellMeans::add_block_row(int component, int block_row, const int16_t* blocks,
                                 const uint16_t* quant) {
    const Plane& plane = planes_[static_cast<size_t>(component)];
    std::vector<CellSums>& sums = sums_[static_cast<size_t>(component)];
    const int y_begin = plane.y.first[static_cast<size_t>(block_row)],
              y_end = plane.y.first[static_cast<size_t>(block_row) + 1];
    if (y_begin == y_end) return;
    const double block_mass = 64.0 * plane.sample_mass;
    const int blocks_x = static_cast<int>(plane.x.first.size()) - 1;
    std::array<float, 64> f{};
    for (int bx = 0; bx < blocks_x; ++bx) {
        const int16_t* c = blocks + static_cast<size_t>(bx) * 64;
        const BlockStats st = stats_of(c, quant);
        // Where the samples can leave 0..255, what clamping them moves, per unit of mass.
        const double rounding = st.flat ? 0 : kSampleRounding;
        const double raise = st.mean - st.spread < 0 ? below_zero(st.mean - rounding, st.rms) : 0;
        const double lower =
            st.mean + st.spread > 255 ? below_zero(255 - st.mean - rounding, st.rms) : 0;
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
                            float row = 0;
                            for (int u = 0; u < 8; ++u) row += f[v * 8 + u] * sx.basis[u];
                            ac += row * sy.basis[v];
                        }
                        ac -= f[0] * sx.basis[0] * sy.basis[0];
                    }
                    value += ac;
                }
                CellSums& cell = sums[static_cast<size_t>(sy.cell) * cells_x_ + sx.cell];
                cell.mean += value;
                cell.mass += block_mass;
                cell.mass_mean += block_mass * st.mean;
                cell.mass_square += block_mass * (st.mean * st.mean + st.rms * st.rms);
                cell.low = std::min(cell.low, static_cast<float>(st.mean - st.spread));
                cell.high = std::max(cell.high, static_cast<float>(st.mean + st.spread));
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

void DctCellMeans::finish_row(int row, AreaMeans& out) const {
    for (int x = 0; x < cells_x_; ++x)
        cell_bounds(static_cast<size_t>(row) * cells_x_ + x, nullptr, nullptr, out);
}

void DctCellMeans::cell_bounds(size_t cell, const double* clamp_up, const double* clamp_down,
                               AreaMeans& out) const {
    const bool convert = layout_.colour == DctLayout::Colour::Ycc;
    const double rounding = convert ? kJpegRoundingBound : kJpegComponentRoundingBound;
    const size_t count = layout_.components.size();
    // Per component: the model's mean, the RMS spread of the decoder's samples around it,
    // their range, and how far clamping after the inverse DCT raises or lowers the mean.
    std::array<double, 3> mean{}, rms{}, raised{}, lowered{}, low{}, high{};
    for (size_t c = 0; c < count && c < 3; ++c) {
        const CellSums& s = sums_[c][cell];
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
            // leave 0..255, their spread bounds what that moves.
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
            const double up_before = up, down_before = down;
            if (clamp_up != nullptr) {
                up += clamp_up[ch];
                down += clamp_down[ch];
            } else {
                if (z_low < 0) up += below_zero(estimate - down_before, spread);
                if (z_high > 255) down += below_zero(255 - estimate - up_before, spread);
            }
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
                                 const QuantOf& quant, std::array<double, 3>& up,
                                 std::array<double, 3>& down) const {
    const DctLayout::Component &luma = layout_.components[0], &cb = layout_.components[1];
    const int box_w = 8 * cb.sx, box_h = 8 * cb.sy;
    const int ring_x = cb.fancy_x ? 1 : 0, ring_y = cb.fancy_y ? 1 : 0;
    // The pixels the block reaches, inside the cell.
    const auto [cx0, cx1] = span_x(column);
    const auto [cy0, cy1] = span_y(row);
    const int px0 = std::max(cx0, bx * box_w - ring_x), py0 = std::max(cy0, by * box_h - ring_y);
    const int px1 = std::min(cx1, (bx + 1) * box_w + ring_x),
              py1 = std::min(cy1, (by + 1) * box_h + ring_y);
    if (px0 >= px1 || py0 >= py1) {
        up.fill(0);
        down.fill(0);
        return;
    }
    // The chroma samples of the block, and the luma of the pixels they reach.
    float chroma[2][64];
    inverse_dct(block(1, by, bx), quant(1), chroma[0]);
    inverse_dct(block(2, by, bx), quant(2), chroma[1]);
    const int lbx0 = px0 / 8, lby0 = py0 / 8, lbx1 = (px1 - 1) / 8, lby1 = (py1 - 1) / 8;
    const int luma_w = (lbx1 - lbx0 + 1) * 8;
    std::vector<float> y_plane(static_cast<size_t>(luma_w) * (lby1 - lby0 + 1) * 8);
    for (int ly = lby0; ly <= lby1; ++ly)
        for (int lx = lbx0; lx <= lbx1; ++lx) {
            float samples[64];
            inverse_dct(block(0, ly, lx), quant(0), samples);
            for (int r = 0; r < 8; ++r)
                std::copy_n(
                    samples + r * 8, 8,
                    &y_plane[static_cast<size_t>((ly - lby0) * 8 + r) * luma_w + (lx - lbx0) * 8]);
        }
    (void)luma;
    // Each pixel's share of the cell, in pixels.
    const double cell_w = static_cast<double>(layout_.width) / cells_x_,
                 cell_h = static_cast<double>(layout_.height) / cells_y_;
    auto overlap = [](int p, double from, double to) {
        return std::max(0.0, std::min(p + 1.0, to) - std::max(static_cast<double>(p), from));
    };
    // What each chroma sample adds to each channel, at least and at most, with what the
    // decoder's rounding can add (inverse DCT, upsampling, colour tables).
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
    const bool want_up[3] = {up[0] > 0, up[1] > 0, up[2] > 0},
               want_down[3] = {down[0] > 0, down[1] > 0, down[2] > 0};
    std::array<double, 3> exact_up{}, exact_down{};
    for (int y = py0; y < py1; ++y) {
        const double wy = overlap(y, row * cell_h, (row + 1) * cell_h);
        if (wy == 0) continue;
        int sy[2];
        float ky[2];
        const int ny = kernel_of(y, cb.sy, cb.fancy_y, cb.samples_y, sy, ky);
        const float* luma_row = &y_plane[static_cast<size_t>(y - lby0 * 8) * luma_w];
        for (int x = px0; x < px1; ++x) {
            const double wx = overlap(x, column * cell_w, (column + 1) * cell_w);
            if (wx == 0) continue;
            int sx[2];
            float kx[2];
            const int nx = kernel_of(x, cb.sx, cb.fancy_x, cb.samples_x, sx, kx);
            const float luma_value = luma_row[x - lbx0 * 8];
            const float y_low = std::clamp(luma_value - static_cast<float>(kSampleRounding), 0.0f,
                                           255.0f),
                        y_high = std::clamp(luma_value + static_cast<float>(kSampleRounding), 0.0f,
                                            255.0f);
            for (int j = 0; j < ny; ++j) {
                if (sy[j] < by * 8 || sy[j] >= by * 8 + 8) continue;
                for (int i = 0; i < nx; ++i) {
                    if (sx[i] < bx * 8 || sx[i] >= bx * 8 + 8) continue;
                    const int at = (sy[j] - by * 8) * 8 + (sx[i] - bx * 8);
                    const double w = wx * wy * kx[i] * ky[j];
                    for (int ch = 0; ch < 3; ++ch) {
                        if (want_up[ch]) {
                            const float z = y_low + add_low[ch][at];
                            if (z < 0) exact_up[ch] -= w * z;
                        }
                        if (want_down[ch]) {
                            const float z = y_high + add_high[ch][at];
                            if (z > 255) exact_down[ch] += w * (z - 255);
                        }
                    }
                }
            }
        }
    }
    for (int ch = 0; ch < 3; ++ch) {
        up[ch] = std::min(up[ch], exact_up[ch]);
        down[ch] = std::min(down[ch], exact_down[ch]);
    }
}

bool DctCellMeans::refine_cell(int row, int column, const BlockAt& block, const QuantOf& quant,
                               AreaMeans& out) const {
    if (layout_.colour != DctLayout::Colour::Ycc) return false;
    const DctLayout::Component &luma = layout_.components[0], &cb = layout_.components[1],
                               &cr = layout_.components[2];
    if (luma.sx != 1 || luma.sy != 1 || cb.sx != cr.sx || cb.sy != cr.sy ||
        cb.fancy_x != cr.fancy_x || cb.fancy_y != cr.fancy_y)
        return false;
    // Every pixel's chroma is a weighted mean of a few chroma samples, so what clamping
    // takes from the cell is at most the same weighted mean of what it would take from
    // pairs of the pixel's luma and one sample's chroma. Grouped by chroma block, the pairs
    // hold that block's samples evenly (as if each covered its own pixels) and the luma of
    // the pixels the block reaches: its box and, with the triangle filter, a one-pixel ring.
    const int box_w = 8 * cb.sx, box_h = 8 * cb.sy;
    const int ring_x = cb.fancy_x ? 1 : 0, ring_y = cb.fancy_y ? 1 : 0;
    const double mass = static_cast<double>(box_w) * box_h;
    const double ring_mass =
        ring_x * 2 * box_h * 0.25 + ring_y * 2 * box_w * 0.25 + ring_x * ring_y * 4 * 0.0625;
    const auto [x0, x1] = span_x(column);
    const auto [y0, y1] = span_y(row);
    const uint16_t *q_luma = quant(0), *q_cb = quant(1), *q_cr = quant(2);
    std::array<double, 3> clamp_up{}, clamp_down{};
    for (int by = std::max(0, (y0 - ring_y) / box_h);
         by <= std::min(cb.blocks_y - 1, (y1 - 1 + ring_y) / box_h); ++by)
        for (int bx = std::max(0, (x0 - ring_x) / box_w);
             bx <= std::min(cb.blocks_x - 1, (x1 - 1 + ring_x) / box_w); ++bx) {
            const BlockStats chroma[2] = {stats_of(block(1, by, bx), q_cb),
                                          stats_of(block(2, by, bx), q_cr)};
            // The luma blocks of the box, then those of the ring.
            const int lx0 = bx * cb.sx, ly0 = by * cb.sy;
            double y_sum = 0, y_low = 1e9, y_high = -1e9;
            int n = 0;
            std::vector<BlockStats> box, ring;
            for (int ly = ly0 - ring_y; ly < ly0 + cb.sy + ring_y; ++ly)
                for (int lx = lx0 - ring_x; lx < lx0 + cb.sx + ring_x; ++lx) {
                    if (lx < 0 || ly < 0 || lx >= luma.blocks_x || ly >= luma.blocks_y) continue;
                    const BlockStats st = stats_of(block(0, ly, lx), q_luma);
                    y_low = std::min(y_low, st.mean - st.spread);
                    y_high = std::max(y_high, st.mean + st.spread);
                    const bool in_box =
                        lx >= lx0 && lx < lx0 + cb.sx && ly >= ly0 && ly < ly0 + cb.sy;
                    (in_box ? box : ring).push_back(st);
                    if (in_box) y_sum += st.mean, ++n;
                }
            const double y_mean = n > 0 ? y_sum / n : 128;
            double box_square = 0, ring_square = 0, y_raise = 0, y_lower = 0;
            for (const auto* group : {&box, &ring})
                for (const BlockStats& st : *group) {
                    const double d = st.mean - y_mean;
                    (group == &box ? box_square : ring_square) += 64 * (st.rms * st.rms + d * d);
                    const double r = st.flat ? 0 : kSampleRounding;
                    if (st.mean - st.spread < 0) y_raise += 64 * below_zero(st.mean - r, st.rms);
                    if (st.mean + st.spread > 255)
                        y_lower += 64 * below_zero(255 - st.mean - r, st.rms);
                }
            // The pairs' luma: its mean moves from the box's by what the ring brings in and
            // takes out; its spread takes in the ring at a quarter weight at most.
            const double y_shift =
                (std::sqrt(ring_mass * box_square) + std::sqrt(ring_mass * 0.25 * ring_square)) /
                mass;
            const double y_rms =
                std::sqrt((box_square + 0.25 * ring_square) / mass) + kSampleRounding;
            // The box reaches past the picture's right or bottom edge: its blocks' means are
            // not those of the pixels, so only the range bounds the clamping there.
            const bool edge = (bx + 1) * box_w > layout_.width || (by + 1) * box_h > layout_.height;
            std::array<double, 3> group_up{}, group_down{};
            for (int ch = 0; ch < 3; ++ch) {
                double mean = y_mean, spread = y_rms + 0.5,
                       shift = y_shift + kJpegComponentRoundingBound + 0.5;
                double up = y_raise / mass, down = y_lower / mass;
                double z_low = std::clamp(y_low, 0.0, 255.0) - 0.5,
                       z_high = std::clamp(y_high, 0.0, 255.0) + 0.5;
                for (int c = 0; c < 2; ++c) {
                    const double k = kYcc[ch][c + 1];
                    if (k == 0) continue;
                    const BlockStats& st = chroma[c];
                    const double r = st.flat ? 0 : kSampleRounding;
                    mean += k * (st.mean - 128);
                    spread += std::abs(k) * (st.rms + kSampleRounding);
                    shift += std::abs(k) * (kJpegComponentRoundingBound + 0.5);
                    const double raise =
                        st.mean - st.spread < 0 ? below_zero(st.mean - r, st.rms) : 0;
                    const double lower =
                        st.mean + st.spread > 255 ? below_zero(255 - st.mean - r, st.rms) : 0;
                    up += k > 0 ? k * raise : -k * lower;
                    down += k > 0 ? k * lower : -k * raise;
                    const double lo = std::clamp(st.mean - st.spread, 0.0, 255.0) - 128,
                                 hi = std::clamp(st.mean + st.spread, 0.0, 255.0) - 128;
                    z_low += (k > 0 ? k * lo : k * hi) - 0.5 * std::abs(k);
                    z_high += (k > 0 ? k * hi : k * lo) + 0.5 * std::abs(k);
                }
                if (z_low < 0)
                    group_up[ch] = mass * (edge ? -z_low : below_zero(mean - shift - down, spread));
                if (z_high > 255)
                    group_down[ch] =
                        mass * (edge ? z_high - 255 : below_zero(255 - mean - shift - up, spread));
            }
            // A block that holds an edge between two colours has a wide spread, and the bound
            // above says little: there the pairs are worked out sample by sample.
            if (std::max({group_up[0] + group_down[0], group_up[1] + group_down[1],
                          group_up[2] + group_down[2]}) > mass * kWorkOutFrom) {
                clamp_in_cell(bx, by, column, row, block, quant, group_up, group_down);
            }
            for (int ch = 0; ch < 3; ++ch) {
                clamp_up[ch] += group_up[ch];
                clamp_down[ch] += group_down[ch];
            }
        }
    // From totals over pixels to the cell's mean.
    const double area = static_cast<double>(layout_.width) / cells_x_ * layout_.height / cells_y_;
    for (int ch = 0; ch < 3; ++ch) {
        clamp_up[ch] /= area;
        clamp_down[ch] /= area;
    }
    // Both bounds hold: keep the tighter side of each.
    const size_t cell = static_cast<size_t>(row) * cells_x_ + column;
    std::array<float, 3> upper, lower;
    for (int ch = 0; ch < 3; ++ch) {
        upper[ch] = out.rgb[cell * 3 + ch] + out.bound[cell * 3 + ch];
        lower[ch] = out.rgb[cell * 3 + ch] - out.bound[cell * 3 + ch];
    }
    cell_bounds(cell, clamp_up.data(), clamp_down.data(), out);
    for (int ch = 0; ch < 3; ++ch) {
        const float up = std::min(upper[ch], out.rgb[cell * 3 + ch] + out.bound[cell * 3 + ch]),
                    down = std::max(lower[ch], out.rgb[cell * 3 + ch] - out.bound[cell * 3 + ch]);
        out.rgb[cell * 3 + ch] = (up + down) / 2;
        out.bound[cell * 3 + ch] = std::max(0.0f, up - down) / 2;
    }
    return true;
}

}  // namespace platform
