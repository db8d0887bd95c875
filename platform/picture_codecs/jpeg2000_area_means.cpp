// The means of a JPEG 2000 picture's cells: from a reduced decode, and the cells that need
// them exact from full-size decodes of just their parts of the picture.
#include <algorithm>
#include <numeric>

#include "platform/picture_codecs/jpeg2000_decoder.h"
#include "platform/picture_codecs/picture_codecs.h"

namespace platform {
namespace {

using jpeg2000::Area;
using jpeg2000::Decoder;
using jpeg2000::GridPicture;

// The full-size pixel edges along one axis (half units of the reference grid, as in
// to_grid), from the header alone: the samples of the finest component.
std::vector<int64_t> full_size_edges(const Decoder& header, bool horizontal) {
    const opj_image_t& image = *header.image;
    int64_t d = INT64_MAX;
    for (int c = 0; c < header.channel_count(); ++c)
        d = std::min<int64_t>(d, horizontal ? header.comp(c).dx : header.comp(c).dy);
    const auto from = static_cast<int64_t>(horizontal ? image.x0 : image.y0);
    const auto to = static_cast<int64_t>(horizontal ? image.x1 : image.y1);
    std::vector<int64_t> edges{2 * from};
    for (int64_t k = (from + d - 1) / d + 1; k * d < to; ++k) edges.push_back(2 * k * d);
    edges.push_back(2 * to);
    return edges;
}

// Cells to decode again: columns x0 to x1 of rows y0 to y1.
struct CellBlock {
    int x0, x1, y0, y1;
};

// Cells further apart than this, across or down, are decoded as separate parts: the gap
// between them would cost more to decode than starting another part.
constexpr int kLargestGapInPart = 3;

// At most this many full-size pixels in one part (unless one cell is larger): about 50 MB of
// samples. Each part costs a pass over the whole codestream besides its own samples, so a
// picture whose cells are nearly all undecided (a 100-megapixel grey one) needs parts this
// large to stay well inside the decoding child's processor time.
constexpr uint64_t kLargestPart = uint64_t{1} << 22;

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

// The full-size decode of parts of a picture, part after part, so that only one part's
// samples are held at a time.
class PartDecoder {
  public:
    PartDecoder(std::span<const uint8_t> file, uint64_t max_pixels, int width, int height)
        : file_(file), max_pixels_(max_pixels), width_(width), height_(height) {}

    // Opens the file: false when it cannot be decoded at full size.
    bool open() {
        decoder_ = jpeg2000::open_decoder(file_, UINT64_MAX, UINT64_MAX, max_pixels_, nullptr);
        if (!decoder_ || decoder_->reduction != 0) return false;
        const opj_image_t& header = *decoder_->image;

        whole_ = {header.x0, header.y0, header.x1, header.y1};
        ex_ = full_size_edges(*decoder_, true);
        ey_ = full_size_edges(*decoder_, false);
        xs_ = axis_shares(ex_, width_);
        ys_ = axis_shares(ey_, height_);
        x_ranges_ = share_ranges(xs_, width_);
        y_ranges_ = share_ranges(ys_, height_);
        // Areas widened to whole samples of every component.
        for (int c = 0; c < decoder_->channel_count(); ++c) {
            step_x_ = std::lcm(step_x_, static_cast<int64_t>(decoder_->comp(c).dx));
            step_y_ = std::lcm(step_y_, static_cast<int64_t>(decoder_->comp(c).dy));
        }
        return true;
    }

    // Replaces the means of the cells in `block` that `picked` names by those of the
    // full-size decode of just the part of the picture that the block covers. False when that
    // part cannot be decoded.
    bool refine(const CellBlock& block, const std::vector<bool>& picked, AreaMeans& out) {
        // A picture of several tiles is opened again for each part.
        if (used_ && !decoder_->single_tile && !open()) return false;
        used_ = true;
        // The source pixels that the cells reach.
        auto reach = [](const std::vector<AxisShare>& shares,
                        const std::vector<std::pair<size_t, size_t>>& ranges, int from, int to) {
            return std::pair{shares[ranges[static_cast<size_t>(from)].first].source,
                             shares[ranges[static_cast<size_t>(to)].second - 1].source};
        };
        const auto [px0, px1] = reach(xs_, x_ranges_, block.x0, block.x1);
        const auto [py0, py1] = reach(ys_, y_ranges_, block.y0, block.y1);
        auto widen = [](int64_t lo, int64_t hi, int64_t step, int64_t from, int64_t to) {
            return std::pair{std::max(from, lo / step * step),
                             std::min(to, (hi + step - 1) / step * step)};
        };
        const auto [ax0, ax1] =
            widen(ex_[static_cast<size_t>(px0)] / 2, (ex_[static_cast<size_t>(px1) + 1] + 1) / 2,
                  step_x_, whole_.x0, whole_.x1);
        const auto [ay0, ay1] =
            widen(ey_[static_cast<size_t>(py0)] / 2, (ey_[static_cast<size_t>(py1) + 1] + 1) / 2,
                  step_y_, whole_.y0, whole_.y1);
        const Area area{ax0, ay0, ax1, ay1};
        if (!jpeg2000::decode(*decoder_, &area, nullptr)) return false;
        const GridPicture grid = jpeg2000::to_grid(*decoder_);
        // Where the part's pixels lie among the whole picture's.
        const auto first = [](const std::vector<int64_t>& edges, int64_t at) {
            return static_cast<int>(std::upper_bound(edges.begin(), edges.end(), at) -
                                    edges.begin()) -
                   1;
        };
        const int off_x = first(ex_, grid.edges_x.front()),
                  off_y = first(ey_, grid.edges_y.front());
        const int w = grid.picture.width, h = grid.picture.height;
        const double area_units = static_cast<double>(ex_.back() - ex_.front()) *
                                  static_cast<double>(ey_.back() - ey_.front());
        for (int cy = block.y0; cy <= block.y1; ++cy)
            for (int cx = block.x0; cx <= block.x1; ++cx) {
                const size_t i =
                    static_cast<size_t>(cy) * static_cast<size_t>(width_) + static_cast<size_t>(cx);
                if (!picked[i]) continue;
                uint64_t sums[3] = {0, 0, 0};
                const auto [y_first, y_end] = y_ranges_[static_cast<size_t>(cy)];
                const auto [x_first, x_end] = x_ranges_[static_cast<size_t>(cx)];
                for (size_t j = y_first; j < y_end; ++j) {
                    const AxisShare& sy = ys_[j];
                    const int y = sy.source - off_y;
                    if (y < 0 || y >= h) return false;
                    for (size_t k = x_first; k < x_end; ++k) {
                        const AxisShare& sx = xs_[k];
                        const int x = sx.source - off_x;
                        if (x < 0 || x >= w) return false;
                        const uint8_t* p = &grid.picture.rgb[(static_cast<size_t>(y) * w + x) * 3];
                        const auto units =
                            static_cast<uint64_t>(sx.units) * static_cast<uint64_t>(sy.units);
                        for (int ch = 0; ch < 3; ++ch) sums[ch] += p[ch] * units;
                    }
                }
                for (int ch = 0; ch < 3; ++ch) {
                    out.rgb[i * 3 + ch] =
                        static_cast<float>(static_cast<double>(sums[ch]) / area_units);
                    out.below[i * 3 + ch] = out.above[i * 3 + ch] = 0;
                }
            }
        return true;
    }

  private:
    std::span<const uint8_t> file_;
    uint64_t max_pixels_;
    int width_, height_;
    std::unique_ptr<Decoder> decoder_;
    bool used_ = false;
    Area whole_{};
    std::vector<int64_t> ex_, ey_;
    std::vector<AxisShare> xs_, ys_;
    std::vector<std::pair<size_t, size_t>> x_ranges_, y_ranges_;
    int64_t step_x_ = 1, step_y_ = 1;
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
    if (!decoder || !jpeg2000::decode(*decoder, nullptr, error)) return std::nullopt;
    const uint32_t reduction = decoder->reduction;
    AreaMeans out;
    uint64_t cells_in_part = 1;  // the most cells that one part may hold
    {
        jpeg2000::ClampedValues clamped;
        const GridPicture grid = jpeg2000::to_grid(*decoder, reduction > 0 ? &clamped : nullptr);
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
            std::vector<double> out(sums.size());
            if (mask.empty()) return out;
            const std::vector<uint64_t> marked =
                area_sums(mask.data(), grid.edges_x, grid.edges_y, width, height);
            for (size_t i = 0; i < sums.size(); ++i)
                out[i] = static_cast<double>(marked[i]) / area / 255.0;
            return out;
        };
        jpeg2000::CellBounds bounds =
            jpeg2000::cell_bounds(*decoder, width, height, share(clamped.high), share(clamped.low));
        out.below = std::move(bounds.below);
        out.above = std::move(bounds.above);
        decoder.reset();  // its samples are not needed any more
    }
    if (reduction == 0 || !needs_exact) return out;
    // The cells that need their exact means, in blocks: runs along a row, each joined to a
    // block of the rows just above that it overlaps or nearly does. Each block's part of the
    // picture is then decoded at full size on its own, so memory stays that of one part.
    std::vector<CellBlock> blocks;
    std::vector<bool> picked(out.rgb.size() / 3);
    for (int y = 0; y < height; ++y) {
        const size_t row_start = blocks.size();
        for (int x = 0; x < width; ++x) {
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (!needs_exact(&out.rgb[i * 3], &out.below[i * 3], &out.above[i * 3])) continue;
            picked[i] = true;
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
    if (blocks.empty()) return out;
    // Where the decode of a part fails, its cells keep their bounds, and the caller decides.
    PartDecoder parts(file, max_pixels, width, height);
    if (!parts.open()) return out;
    for (const CellBlock& block : blocks)
        if (!parts.refine(block, picked, out)) break;
    return out;
}

}  // namespace platform
