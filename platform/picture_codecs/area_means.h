// Mean colours of the cells of a small grid laid over a whole picture, as the codecs compute
// them without making the full-size picture, and the weights that such averaging is built on.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace platform {

// `width` × `height` cells, each covering an equal share of the picture (cells cut through
// pixels; a pixel counts by the fraction of it that lies inside).
struct AreaMeans {
    int width = 0;
    int height = 0;
    // Red, green, blue per cell, row after row: the unrounded means, 0..255.
    std::vector<float> rgb;
    // Per cell and channel: the mean of the full-size decode (the picture the plain decoder
    // gives) over the same area lies within [rgb - below, rgb + above]. Infinite where the
    // codec could not bound it; small rounding differences (under one level) come on top.
    std::vector<float> below, above;

    static constexpr float kUnknown = std::numeric_limits<float>::infinity();
};

// How one axis of a picture falls into `cells` equal cells. The axis is cut into source
// cells by `edges` (edges[0] < edges[1] < ... < edges[n], in pixels of the full picture; the
// grid covers edges[0] to edges[n]). Each share says how much of a target cell's length
// source cell `source` fills: exactly, in units of 1 / cells pixel (a target cell is
// edges[n] - edges[0] units long), and as a fraction; a cell's fractions add up to 1.
struct AxisShare {
    int source;
    int cell;
    int64_t units;
    double fraction;
};
std::vector<AxisShare> axis_shares(std::span<const int64_t> edges, int cells);

// The same for a picture of `length` pixels of one pixel each.
std::vector<AxisShare> pixel_shares(int64_t length, int cells);

// Evenly spaced pixel edges 0, 1, ..., length.
std::vector<int64_t> pixel_edges(int64_t length);

// Area sums of an RGB picture (three bytes per pixel) whose pixel edges lie at `edges_x` and
// `edges_y`, taken row by row as a decoder hands the rows out, so the picture need not be
// held whole: per cell and channel the sum of value × overlap, in units where a cell has the
// area (edges_x.back() - edges_x.front()) × (edges_y.back() - edges_y.front()). Exact, so
// the means round as they should.
class AreaSums {
  public:
    AreaSums(std::span<const int64_t> edges_x, std::span<const int64_t> edges_y, int cells_x,
             int cells_y);

    // The next row from the top.
    void add_row(const uint8_t* rgb);

    const std::vector<uint64_t>& sums() const { return sums_; }
    // The means, with bounds 0: they are those of the picture given.
    AreaMeans means() const;

  private:
    // Neighbouring pixels of a row that fall into one cell with the same share.
    struct Run {
        int cell;
        int from, to;
        uint64_t units;
    };
    // Rows wholly inside one cell row, with the same share, are first added up column by
    // column (a loop the compiler vectorises); the columns go into the cells when the run of
    // such rows ends, at the latest after 257 rows, before 16 bits could overflow.
    void flush();

    std::vector<Run> runs_;
    std::vector<AxisShare> ys_;
    size_t next_y_ = 0;
    int row_ = 0;
    int last_row_ = -1;
    int cells_x_, cells_y_;
    uint64_t cell_area_;
    std::vector<uint64_t> row_sums_, sums_;
    std::vector<uint16_t> columns_;
    int pending_rows_ = 0, pending_cell_ = -1;
    uint64_t pending_units_ = 0;
};

// The same for a whole picture at once.
std::vector<uint64_t> area_sums(const uint8_t* rgb, std::span<const int64_t> edges_x,
                                std::span<const int64_t> edges_y, int cells_x, int cells_y);

}  // namespace platform
