/*
 * Builds exact per-cell area sums of an RGB picture over a coarse grid, one row at a time.
 * axis_shares cuts an axis into shares, each saying how much of one source pixel falls in one
 * cell, measured on a whole-number scale. AreaSums builds runs of pixels along x from these once.
 * add_row then sends each row one of two ways. A row lying inside one cell row goes into 16-bit
 * column totals, and a row split across cell rows goes straight into the cell sums. flush moves
 * the column totals into sums_, and add_row calls it itself at the last row, so sums() and means()
 * are complete once every row has been added.
 */
#include "platform/picture_codecs/area_means.h"

#include <algorithm>
#include <numeric>

namespace platform {
namespace {

// The row's bytes onto the column sums. In blocks of 16, and with pointers that do not
// overlap, so that the compiler turns the inner loop into vector instructions.
void add_to_columns(uint16_t* __restrict columns, const uint8_t* __restrict row, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (size_t j = 0; j < 16; ++j)
            columns[i + j] = static_cast<uint16_t>(columns[i + j] + row[i + j]);
    // The tail of fewer than 16 bytes.
    for (; i < n; ++i) columns[i] = static_cast<uint16_t>(columns[i] + row[i]);
}

}  // namespace

std::vector<AxisShare> axis_shares(std::span<const int64_t> edges, int cells) {
    std::vector<AxisShare> out;
    if (edges.size() < 2 || cells <= 0) return out;
    // On a scale `cells` times finer than pixels every edge is a whole number: a source edge e
    // lies at (e - edges[0]) · cells, target edge t at t · length.
    const int64_t origin = edges.front(), length = edges.back() - origin;
    const auto n = static_cast<int>(edges.size() - 1);
    // Each step advances s, t or both, so there are at most n + cells shares.
    out.reserve(static_cast<size_t>(n) + cells);
    int s = 0, t = 0;
    int64_t pos = 0;
    // Example: edges 0..3 and cells 2 put source edges at 0, 2, 4, 6 and target edges at 3, 6.
    // That gives shares (source, cell, units) (0,0,2), (1,0,1), (1,1,1), (2,1,2), and each cell's
    // units add up to the length 3.
    while (s < n && t < cells) {
        const int64_t s_end = (edges[s + 1] - origin) * cells, t_end = (t + 1) * length;
        const int64_t end = std::min(s_end, t_end);
        // Skips empty shares.
        if (end > pos)
            out.push_back(
                {s, t, end - pos, static_cast<double>(end - pos) / static_cast<double>(length)});
        pos = std::max(pos, end);
        // When a source edge and a target edge coincide, both indices advance.
        if (s_end == end) ++s;
        if (t_end == end) ++t;
    }
    return out;
}

std::vector<int64_t> pixel_edges(int64_t length) {
    std::vector<int64_t> edges(static_cast<size_t>(length) + 1);
    std::iota(edges.begin(), edges.end(), int64_t{0});
    return edges;
}

std::vector<AxisShare> pixel_shares(int64_t length, int cells) {
    return axis_shares(pixel_edges(length), cells);
}

AreaSums::AreaSums(std::span<const int64_t> edges_x, std::span<const int64_t> edges_y, int cells_x,
                   int cells_y)
    : ys_(axis_shares(edges_y, cells_y)),
      cells_x_(cells_x),
      cells_y_(cells_y),
      cell_area_(static_cast<uint64_t>(edges_x.back() - edges_x.front()) *
                 static_cast<uint64_t>(edges_y.back() - edges_y.front())),
      row_sums_(static_cast<size_t>(cells_x) * 3),
      sums_(static_cast<size_t>(cells_x) * cells_y * 3, 0),
      columns_(static_cast<size_t>(edges_x.size() - 1) * 3, 0) {
    // The last source row with a share; the whole-row path in add_row flushes when it reaches it.
    if (!ys_.empty()) last_row_ = ys_.back().source;
    for (const AxisShare& s : axis_shares(edges_x, cells_x)) {
        const auto units = static_cast<uint64_t>(s.units);
        // Pixels merge into one run only when they have the same cell and units, so add_row can
        // sum their bytes plainly and multiply once.
        if (!runs_.empty() && runs_.back().cell == s.cell && runs_.back().units == units &&
            runs_.back().to == s.source)
            ++runs_.back().to;
        else
            runs_.push_back({s.cell, s.source, s.source + 1, units});
    }
}

void AreaSums::add_row(const uint8_t* rgb) {
    // A row wholly inside one cell row: to the columns.
    const bool whole = next_y_ < ys_.size() && ys_[next_y_].source == row_ &&
                       (next_y_ + 1 == ys_.size() || ys_[next_y_ + 1].source != row_);
    if (whole) {
        const AxisShare& share = ys_[next_y_];
        const auto units = static_cast<uint64_t>(share.units);
        // 257 rows of bytes reach at most 257 · 255 = 65535, the largest 16-bit value, so a 258th
        // row needs emptied columns.
        if (pending_rows_ > 0 &&
            (share.cell != pending_cell_ || units != pending_units_ || pending_rows_ == 257))
            flush();
        pending_cell_ = share.cell;
        pending_units_ = units;
        add_to_columns(columns_.data(), rgb, columns_.size());
        ++pending_rows_;
        ++next_y_;
        if (row_++ == last_row_) flush();
        return;
    }
    // A split row ends any pending run of whole rows.
    flush();
    std::fill(row_sums_.begin(), row_sums_.end(), 0);
    for (const Run& run : runs_) {
        // Plain sums first: most runs are the whole pixels inside one cell.
        uint64_t r = 0, g = 0, b = 0;
        for (const uint8_t *p = rgb + static_cast<size_t>(run.from) * 3,
                           *end = rgb + static_cast<size_t>(run.to) * 3;
             p < end; p += 3) {
            r += p[0];
            g += p[1];
            b += p[2];
        }
        uint64_t* out = &row_sums_[static_cast<size_t>(run.cell) * 3];
        out[0] += r * run.units;
        out[1] += g * run.units;
        out[2] += b * run.units;
    }
    // A split row has one share per cell row it touches, and each of those cell rows receives the
    // row's per-cell sums weighted by that share's units.
    for (; next_y_ < ys_.size() && ys_[next_y_].source == row_; ++next_y_) {
        uint64_t* out = &sums_[static_cast<size_t>(ys_[next_y_].cell) * cells_x_ * 3];
        const auto w = static_cast<uint64_t>(ys_[next_y_].units);
        for (size_t i = 0; i < row_sums_.size(); ++i) out[i] += row_sums_[i] * w;
    }
    ++row_;
}

void AreaSums::flush() {
    if (pending_rows_ == 0) return;
    uint64_t* out = &sums_[static_cast<size_t>(pending_cell_) * cells_x_ * 3];
    for (const Run& run : runs_) {
        uint64_t r = 0, g = 0, b = 0;
        for (const uint16_t *p = columns_.data() + static_cast<size_t>(run.from) * 3,
                            *end = columns_.data() + static_cast<size_t>(run.to) * 3;
             p < end; p += 3) {
            r += p[0];
            g += p[1];
            b += p[2];
        }
        // A pixel's weight here is its x units times the y units shared by every pending row.
        const uint64_t units = run.units * pending_units_;
        uint64_t* cell = out + static_cast<size_t>(run.cell) * 3;
        cell[0] += r * units;
        cell[1] += g * units;
        cell[2] += b * units;
    }
    // Leaves the columns zeroed for the next run of whole rows.
    std::fill(columns_.begin(), columns_.end(), 0);
    pending_rows_ = 0;
}

AreaMeans AreaSums::means() const {
    AreaMeans out;
    out.width = cells_x_;
    out.height = cells_y_;
    out.rgb.resize(sums_.size());
    // Each cell's weights add up to cell_area_, so the quotient is the mean in 0..255.
    for (size_t i = 0; i < sums_.size(); ++i)
        out.rgb[i] =
            static_cast<float>(static_cast<double>(sums_[i]) / static_cast<double>(cell_area_));
    out.below.assign(sums_.size(), 0.0f);
    out.above.assign(sums_.size(), 0.0f);
    return out;
}

std::vector<uint64_t> area_sums(const uint8_t* rgb, std::span<const int64_t> edges_x,
                                std::span<const int64_t> edges_y, int cells_x, int cells_y) {
    AreaSums sums(edges_x, edges_y, cells_x, cells_y);
    const size_t width = edges_x.size() - 1, height = edges_y.size() - 1;
    // Rows lie width · 3 bytes apart, with no padding.
    for (size_t y = 0; y < height; ++y) sums.add_row(rgb + y * width * 3);
    return sums.sums();
}

}  // namespace platform
