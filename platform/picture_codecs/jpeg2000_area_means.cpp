// The means of a JPEG 2000 picture's cells: from a reduced decode, then for the cells that
// need them closer, from decodes of just their parts of the picture at the levels above, up
// to the full size.
#include <algorithm>
#include <numeric>

#include "platform/picture_codecs/jpeg2000_decoder.h"
#include "platform/picture_codecs/picture_codecs.h"

namespace platform {
namespace {

using jpeg2000::Area;
using jpeg2000::Decoder;
using jpeg2000::GridPicture;

// Cells to decode again: columns x0 to x1 of rows y0 to y1.
struct CellBlock {
    int x0, x1, y0, y1;
};

// Cells further apart than this, across or down, are decoded as separate parts: the gap
// between them would cost more to decode than starting another part.
constexpr int kLargestGapInPart = 3;

// At most this many full-size pixels in one part (unless one cell is larger). The library
// holds about 33 bytes per pixel of a decoded area, so a part takes about 17 MB, and a
// conversion stays within 1.5 times what the leanest converter needs. Each part costs a pass
// over the whole codestream besides its own samples: parts much smaller would make a picture
// whose cells are nearly all undecided slow.
constexpr uint64_t kLargestPart = uint64_t{1} << 19;

// A level between the first decode and the full size is decoded only where the blocks of
// undecided cells cover less than 1 / this of the picture.
constexpr uint64_t kMostCoveredForAnotherLevel = 2;

// The index range [first, second) of the shares that make up each cell; axis_shares lists
// them cell after cell.
std::vector<std::pair<size_t, size_t>> share_ranges(const std::vector<AxisShare>& shares,
                                                    int cells) {
    std::vector<std::pair<size_t, size_t>> out(static_cast<size_t>(cells),
                                               {shares.size(), shares.size()});
    for (size_t i = shares.size(); i-- > 0;) {
        auto& range = out[static_cast<size_t>(shares[i].cell)];
        if (range.second == shares.size() && range.first == shares.size()) range.second = i + 1;
        range.first = i;
    }
    return out;
}

// The cells that `needs_exact` picks.
std::vector<bool> pick_cells(const AreaMeans& means, const CellTest& needs_exact) {
    std::vector<bool> picked(means.rgb.size() / 3);
    for (size_t i = 0; i < picked.size(); ++i)
        picked[i] = needs_exact(&means.rgb[i * 3], &means.below[i * 3], &means.above[i * 3]);
    return picked;
}

// The picked cells in blocks: runs along a row, each joined to a block of the rows just above
// that it overlaps or nearly does, no block over `cells_in_part` cells.
std::vector<CellBlock> blocks_of(const std::vector<bool>& picked, int width, int height,
                                 uint64_t cells_in_part) {
    std::vector<CellBlock> blocks;
    for (int y = 0; y < height; ++y) {
        const size_t row_start = blocks.size();
        for (int x = 0; x < width; ++x) {
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (!picked[i]) continue;
            if (blocks.size() > row_start && x - blocks.back().x1 <= kLargestGapInPart &&
                static_cast<uint64_t>(x - blocks.back().x0 + 1) <= cells_in_part)
                blocks.back().x1 = x;
            else
                blocks.push_back({x, x, y, y});
        }
        // Runs of this row that overlap a block of the row above extend that block.
        for (size_t r = row_start; r < blocks.size();) {
            CellBlock& run = blocks[r];
            auto above = std::find_if(
                blocks.begin(), blocks.begin() + static_cast<ptrdiff_t>(row_start),
                [&](const CellBlock& b) {
                    const auto w =
                        static_cast<uint64_t>(std::max(b.x1, run.x1) - std::min(b.x0, run.x0) + 1);
                    const auto h = static_cast<uint64_t>(y - b.y0 + 1);
                    return b.y1 >= y - 1 - kLargestGapInPart &&
                           b.x0 <= run.x1 + kLargestGapInPart &&
                           run.x0 <= b.x1 + kLargestGapInPart && w * h <= cells_in_part;
                });
            if (above == blocks.begin() + static_cast<ptrdiff_t>(row_start)) {
                ++r;
                continue;
            }
            above->x0 = std::min(above->x0, run.x0);
            above->x1 = std::max(above->x1, run.x1);
            above->y1 = y;
            blocks.erase(blocks.begin() + static_cast<ptrdiff_t>(r));
        }
    }
    return blocks;
}

// The decode of parts of a picture at one resolution level, part after part, so that only one
// part's samples are held at a time.
class PartDecoder {
  public:
    PartDecoder(std::span<const uint8_t> file, uint64_t max_pixels, int width, int height,
                uint32_t level)
        : file_(file), max_pixels_(max_pixels), width_(width), height_(height), level_(level) {}

    // Opens the file: false when it cannot be decoded at this level.
    bool open() {
        decoder_ = jpeg2000::open_decoder(file_, 0, 0, max_pixels_, nullptr, level_);
        if (!decoder_ || decoder_->reduction != level_) return false;
        if (used_) return true;  // a picture of several tiles, opened again for another part
        const opj_image_t& header = *decoder_->image;
        whole_ = {header.x0, header.y0, header.x1, header.y1};
        const jpeg2000::GridAxis ax = jpeg2000::grid_axis(*decoder_, level_, true);
        const jpeg2000::GridAxis ay = jpeg2000::grid_axis(*decoder_, level_, false);
        ex_ = ax.edges;
        ey_ = ay.edges;
        first_x_ = ax.first[static_cast<size_t>(ax.finest)];
        first_y_ = ay.first[static_cast<size_t>(ay.finest)];
        xs_ = axis_shares(ex_, width_);
        ys_ = axis_shares(ey_, height_);
        x_ranges_ = share_ranges(xs_, width_);
        y_ranges_ = share_ranges(ys_, height_);
        // Areas widened to whole samples of every component at this level.
        for (int c = 0; c < decoder_->channel_count(); ++c) {
            step_x_ = std::lcm(step_x_, static_cast<int64_t>(decoder_->comp(c).dx));
            step_y_ = std::lcm(step_y_, static_cast<int64_t>(decoder_->comp(c).dy));
        }
        step_x_ <<= level_;
        step_y_ <<= level_;
        bounds_ = jpeg2000::level_bounds(*decoder_, width_, height_);
        return true;
    }

    // Replaces the means and bounds of the cells in `block` that `picked` names by those of
    // the decode at this level of just the part of the picture that the block covers. False
    // when that part cannot be decoded.
    bool refine(const CellBlock& block, const std::vector<bool>& picked, AreaMeans& out) {
        if (used_ && !decoder_->single_tile && !open()) return false;
        used_ = true;
        // The pixels that the cells reach.
        auto reach = [](const std::vector<AxisShare>& shares,
                        const std::vector<std::pair<size_t, size_t>>& ranges, int from, int to) {
            return std::pair{shares[ranges[static_cast<size_t>(from)].first].source,
                             shares[ranges[static_cast<size_t>(to)].second - 1].source};
        };
        const auto [px0, px1] = reach(xs_, x_ranges_, block.x0, block.x1);
        const auto [py0, py1] = reach(ys_, y_ranges_, block.y0, block.y1);
        // A sample of a lower level stands for the samples around it, half a step before its
        // own place: one more step on each side keeps the cells' samples whole and as in the
        // whole picture's grid.
        auto widen = [this](int64_t lo, int64_t hi, int64_t step, int64_t from, int64_t to) {
            const int64_t margin = level_ > 0 ? step : 0;
            return std::pair{std::max(from, (lo - margin) / step * step),
                             std::min(to, (hi + margin + step - 1) / step * step)};
        };
        const auto [ax0, ax1] =
            widen(std::max<int64_t>(ex_[static_cast<size_t>(px0)] / 2, 0),
                  (ex_[static_cast<size_t>(px1) + 1] + 1) / 2, step_x_, whole_.x0, whole_.x1);
        const auto [ay0, ay1] =
            widen(std::max<int64_t>(ey_[static_cast<size_t>(py0)] / 2, 0),
                  (ey_[static_cast<size_t>(py1) + 1] + 1) / 2, step_y_, whole_.y0, whole_.y1);
        const Area area{ax0, ay0, ax1, ay1};
        if (!jpeg2000::decode(*decoder_, &area, nullptr)) return false;
        jpeg2000::ClampedValues clamped;
        const GridPicture grid = jpeg2000::to_grid(*decoder_, level_ > 0 ? &clamped : nullptr);
        // Where the part's pixels lie among the whole picture's. The part's first and last
        // pixels may be cut to its area; the cells use only pixels inside.
        const auto off_x = static_cast<int>(first_x_ - grid.first_x);
        const auto off_y = static_cast<int>(first_y_ - grid.first_y);
        const int w = grid.picture.width;
        // A pixel of the part stands for the whole picture's pixel `global` where their edges
        // agree: the part's end pixels may be cut to its area.
        auto as_in_whole = [](int at, int global, const std::vector<int64_t>& part_edges,
                              const std::vector<int64_t>& whole_edges) {
            return at >= 0 && static_cast<size_t>(at) + 1 < part_edges.size() &&
                   part_edges[static_cast<size_t>(at)] ==
                       whole_edges[static_cast<size_t>(global)] &&
                   part_edges[static_cast<size_t>(at) + 1] ==
                       whole_edges[static_cast<size_t>(global) + 1];
        };
        const double area_units = static_cast<double>(ex_.back() - ex_.front()) *
                                  static_cast<double>(ey_.back() - ey_.front());
        for (int cy = block.y0; cy <= block.y1; ++cy)
            for (int cx = block.x0; cx <= block.x1; ++cx) {
                const size_t i =
                    static_cast<size_t>(cy) * static_cast<size_t>(width_) + static_cast<size_t>(cx);
                if (!picked[i]) continue;
                uint64_t sums[3] = {0, 0, 0}, high[3] = {0, 0, 0}, low[3] = {0, 0, 0};
                const auto [y_first, y_end] = y_ranges_[static_cast<size_t>(cy)];
                const auto [x_first, x_end] = x_ranges_[static_cast<size_t>(cx)];
                for (size_t j = y_first; j < y_end; ++j) {
                    const AxisShare& sy = ys_[j];
                    const int y = sy.source + off_y;
                    if (!as_in_whole(y, sy.source, grid.edges_y, ey_)) return false;
                    for (size_t k = x_first; k < x_end; ++k) {
                        const AxisShare& sx = xs_[k];
                        const int x = sx.source + off_x;
                        if (!as_in_whole(x, sx.source, grid.edges_x, ex_)) return false;
                        const size_t at = (static_cast<size_t>(y) * w + x) * 3;
                        const uint8_t* p = &grid.picture.rgb[at];
                        const auto units =
                            static_cast<uint64_t>(sx.units) * static_cast<uint64_t>(sy.units);
                        for (int ch = 0; ch < 3; ++ch) sums[ch] += p[ch] * units;
                        if (level_ == 0) continue;
                        for (int ch = 0; ch < 3; ++ch) {
                            high[ch] += clamped.high[at + ch] * units;
                            low[ch] += clamped.low[at + ch] * units;
                        }
                    }
                }
                double high_share[3], low_share[3];
                for (int ch = 0; ch < 3; ++ch) {
                    out.rgb[i * 3 + ch] =
                        static_cast<float>(static_cast<double>(sums[ch]) / area_units);
                    high_share[ch] = static_cast<double>(high[ch]) / area_units / 255.0;
                    low_share[ch] = static_cast<double>(low[ch]) / area_units / 255.0;
                }
                jpeg2000::cell_bounds(bounds_, i, high_share, low_share, &out.below[i * 3],
                                      &out.above[i * 3]);
            }
        return true;
    }

  private:
    std::span<const uint8_t> file_;
    uint64_t max_pixels_;
    int width_, height_;
    uint32_t level_;
    std::unique_ptr<Decoder> decoder_;
    bool used_ = false;
    Area whole_{};
    std::vector<int64_t> ex_, ey_;
    int64_t first_x_ = 0, first_y_ = 0;
    std::vector<AxisShare> xs_, ys_;
    std::vector<std::pair<size_t, size_t>> x_ranges_, y_ranges_;
    int64_t step_x_ = 1, step_y_ = 1;
    jpeg2000::LevelBounds bounds_;
};

}  // namespace

std::optional<AreaMeans> jpeg2000_area_means(std::span<const uint8_t> file, int width, int height,
                                             int samples_per_cell, uint64_t max_pixels,
                                             std::string* error, const CellTest& needs_exact) {
    const uint64_t per_cell = static_cast<uint64_t>(std::max(samples_per_cell, 0));
    const uint64_t wanted_w = per_cell > 0 ? per_cell * static_cast<uint64_t>(width) : UINT64_MAX;
    const uint64_t wanted_h = per_cell > 0 ? per_cell * static_cast<uint64_t>(height) : UINT64_MAX;
    std::unique_ptr<Decoder> decoder =
        jpeg2000::open_decoder(file, wanted_w, wanted_h, max_pixels, error);
    if (!decoder) return std::nullopt;
    const jpeg2000::LevelBounds bounds = jpeg2000::level_bounds(*decoder, width, height);
    if (!jpeg2000::decode(*decoder, nullptr, error)) return std::nullopt;
    const uint32_t reduction = decoder->reduction;
    AreaMeans out;
    uint64_t cells_in_part = 1;  // the most cells that one full-size part may hold
    {
        jpeg2000::ClampedValues clamped;
        const GridPicture grid = jpeg2000::to_grid(*decoder, reduction > 0 ? &clamped : nullptr);
        decoder.reset();  // its samples are not needed any more
        out.width = width;
        out.height = height;
        const std::vector<uint64_t> sums =
            area_sums(grid.picture.rgb.data(), grid.edges_x, grid.edges_y, width, height);
        const double area = static_cast<double>(grid.edges_x.back() - grid.edges_x.front()) *
                            static_cast<double>(grid.edges_y.back() - grid.edges_y.front());
        cells_in_part =
            std::max<uint64_t>(1, kLargestPart * 4 * static_cast<uint64_t>(width) *
                                      static_cast<uint64_t>(height) / static_cast<uint64_t>(area));
        out.rgb.resize(sums.size());
        for (size_t i = 0; i < sums.size(); ++i)
            out.rgb[i] = static_cast<float>(static_cast<double>(sums[i]) / area);
        // The share of each cell's area whose values may have been clamped, either way.
        auto share = [&](const std::vector<uint8_t>& mask) {
            std::vector<double> shares(sums.size());
            if (mask.empty()) return shares;
            const std::vector<uint64_t> marked =
                area_sums(mask.data(), grid.edges_x, grid.edges_y, width, height);
            for (size_t i = 0; i < sums.size(); ++i)
                shares[i] = static_cast<double>(marked[i]) / area / 255.0;
            return shares;
        };
        const std::vector<double> high = share(clamped.high), low = share(clamped.low);
        out.below.resize(sums.size());
        out.above.resize(sums.size());
        for (size_t i = 0; i < sums.size() / 3; ++i)
            jpeg2000::cell_bounds(bounds, i, reduction > 0 ? &high[i * 3] : nullptr,
                                  reduction > 0 ? &low[i * 3] : nullptr, &out.below[i * 3],
                                  &out.above[i * 3]);
    }
    if (reduction == 0 || !needs_exact) return out;
    // The cells that need their means closer, level after level: at each, the blocks of such
    // cells are decoded part after part, so memory stays that of one part. A level up
    // halves the bounds at a quarter of the full size's cost, and most cells are decided
    // there; the rest go on up to the full size, whose means are exact.
    for (uint32_t level = reduction; level-- > 0;) {
        const std::vector<bool> picked = pick_cells(out, needs_exact);
        std::vector<CellBlock> blocks =
            blocks_of(picked, width, height, cells_in_part << (2 * level));
        // Where the blocks cover most of the picture, its cells lie close to the threshold
        // nearly everywhere: another level would decide few of them, and the full size is
        // needed anyway.
        uint64_t covered = 0;
        for (const CellBlock& b : blocks)
            covered +=
                static_cast<uint64_t>(b.x1 - b.x0 + 1) * static_cast<uint64_t>(b.y1 - b.y0 + 1);
        if (level > 0 && covered * kMostCoveredForAnotherLevel >
                             static_cast<uint64_t>(width) * static_cast<uint64_t>(height)) {
            level = 0;
            blocks = blocks_of(picked, width, height, cells_in_part);
        }
        if (blocks.empty()) break;
        // Where the decode of a part fails, its cells keep their bounds, and the caller decides.
        PartDecoder parts(file, max_pixels, width, height, level);
        if (!parts.open()) break;
        for (const CellBlock& block : blocks)
            if (!parts.refine(block, picked, out)) break;
    }
    return out;
}

}  // namespace platform
