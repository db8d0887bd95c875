// Cell means of a JPEG picture straight from its DCT coefficients, without the inverse
// transform of most blocks, with a bound on how far each lies from the means of the decoder's
// own full-size picture.
//
// The decoder's picture is, sample by sample, a linear function of the coefficients (the
// inverse DCT, the triangle filter that upsamples chroma, the YCbCr to RGB matrix) apart from
// two things: integer rounding in each step, and clamping to 0..255 after the inverse DCT and
// after the colour conversion. So a cell's mean of the linear model is a weighted sum of
// coefficients: a block wholly inside one cell adds its DC term (a block with no AC terms
// adds the decoder's own rounded value); one that a cell edge cuts adds a few more terms.
// What the model leaves out is bounded per cell and channel:
// - rounding: kJpegRoundingBound, an empirical figure (the tests check it on hard pictures);
// - clamping after the inverse DCT: block by block, only where a block's samples can leave
//   0..255 at all (its AC energy bounds their distance from its mean), and then by what
//   clamping can move a mean given the samples' mean m and RMS spread s
//   (E[max(-X, 0)] <= (sqrt(m^2 + s^2) - m) / 2);
// - clamping after the colour conversion: the same from the whole cell's mean and spread,
//   or closer (refine_cell) chroma block by chroma block, and pair by pair where a block
//   holds an edge between colours.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/picture_codecs/area_means.h"

namespace platform {

// A picture's layout as the decoder sees it: its size and, per component, its sampling and
// how the decoder brings it to full size.
struct DctLayout {
    enum class Colour { Grey, Rgb, Ycc };
    struct Component {
        int sx = 1, sy = 1;                     // picture pixels per sample in each direction
        int samples_x = 0, samples_y = 0;       // samples inside the picture
        int blocks_x = 0, blocks_y = 0;         // blocks that hold them
        bool fancy_x = false, fancy_y = false;  // triangle filter, else repetition
    };
    int width = 0, height = 0;
    Colour colour = Colour::Grey;
    std::vector<Component> components;
};

// How far a cell's mean from the linear model may lie from the decoder's, on top of what
// clamping adds: rounding in the inverse DCT, in upsampling and in the colour tables. The
// largest seen on pictures made to provoke it (flat colours at every level, block-periodic
// stripes, noise, every sampling) was 0.25 of a level for a component and 0.64 for an RGB
// channel; the figures here leave room above that. The tests keep checking them.
inline constexpr float kJpegComponentRoundingBound = 0.5f;
inline constexpr float kJpegRoundingBound = 1.25f;

class DctCellMeans {
  public:
    DctCellMeans(const DctLayout& layout, int cells_x, int cells_y);

    // Before the first block row: per component, how many of the last block rows the caller
    // keeps at hand (refine_cell asks for no older ones), whose statistics are kept as long;
    // and how many cell rows are open at a time at most (added to but not yet released).
    void keep_rows(const std::vector<int>& rows, int cell_rows);
    // After finish_row and refine_cell of a cell row: its sums may go.
    void release_row(int row);

    // Adds one row of blocks of a component: blocks_x blocks of 64 coefficients each in
    // natural order, and the component's 64 quantisation steps.
    void add_block_row(int component, int block_row, const int16_t* blocks, const uint16_t* quant);

    // The block rows of a component that add to cell row `row`, first and last.
    std::pair<int, int> block_rows_of(int component, int row) const;
    // The block rows of a component that refine_cell looks at for cell row `row`.
    std::pair<int, int> refine_rows_of(int component, int row) const;

    // Means and bounds of the cells of one row, written into `out` (of the whole grid),
    // once every block row that adds to it has been added.
    void finish_row(int row, AreaMeans& out) const;

    // A block of a component by block row and column, and a component's quantisation steps.
    using BlockAt = std::function<const int16_t*(int component, int row, int column)>;
    using QuantOf = std::function<const uint16_t*(int component)>;

    // Tighter bounds for one cell of a colour picture whose two chroma components share
    // their sampling, written into `out` where they are tighter. finish_row bounds what the
    // colour conversion's clamping can move from the spread of the whole cell, which is wide
    // where the cell holds areas of different colours. Every pixel's chroma is a weighted
    // mean of a few chroma samples, so what clamping takes from a pixel is at most the same
    // weighted mean of what it would take from pairs of the pixel's luma and one sample's
    // chroma; grouped by chroma block, the pairs hold that block's samples evenly and the
    // luma of the pixels the block reaches (its box and, with the triangle filter, a ring of
    // one pixel), so each group's mean and spread bound it. Then the groups whose spread
    // still says little (a block holding an edge between colours) are worked out pair
    // by pair inside the cell, from an exact inverse DCT with the decoder's rounding allowed
    // for, the widest first, until `open` no longer holds for the cell's means and bounds.
    // Needs the blocks around the cell (one block more on each side). Does nothing for
    // layouts this does not cover.
    using StillOpen = std::function<bool(const float* rgb, const float* bound)>;
    void refine_cell(int row, int column, const StillOpen& open, const BlockAt& block,
                     const QuantOf& quant, AreaMeans& out) const;

  private:
    struct Share {
        int cell;
        float weight;  // share of the cell's length
        bool pure;     // all eight samples weigh the same: only the first basis term counts
        float basis[8];
    };
    struct Axis {
        std::vector<int> first;  // per block: index of its first share; one past the end last
        std::vector<Share> shares;
    };
    static Axis make_axis(int length, int samples, int step, bool fancy, int cells, int blocks);
    struct Plane {
        Axis x, y;
        float sample_mass;  // a sample's largest share of a cell's area
    };
    // Per cell and component: the linear model's mean and what bounds the spread.
    struct CellSums {
        double mean = 0;
        double mass = 0, mass_mean = 0, mass_square = 0;  // of the blocks' samples
        float low = 1e9f, high = -1e9f;                   // range of the samples
        // How far clamping after the inverse DCT can raise and lower the cell's mean, summed
        // block by block.
        double raised = 0, lowered = 0;
    };
    // What bounds a block's samples: the model's mean, the RMS spread around it and the
    // largest distance from it.
    struct BlockStats {
        float mean, rms, spread;
        bool flat;
    };
    static BlockStats stats_of(const int16_t* coefficients, const uint16_t* quant);
    const BlockStats& stats(int component, int row, int column) const;
    // Per channel, how far clamping after the colour conversion can raise (`up`) and lower
    // (`down`) the sum over the pixels that chroma block (bx, by) reaches, in pixels times
    // levels.
    struct Clamping {
        std::array<double, 3> up{}, down{};
    };
    Clamping chroma_block_clamping(int bx, int by) const;
    // The same for the pairs inside one cell, worked out from the samples: lowers `bound`
    // where that is tighter.
    // Luma blocks already transformed for one cell: neighbouring chroma blocks share them.
    struct LumaCache {
        std::vector<std::pair<int, int>> blocks;  // column, row
        std::vector<std::array<float, 64>> samples;
    };
    void clamp_in_cell(int bx, int by, int column, int row, const BlockAt& block,
                       const QuantOf& quant, LumaCache& cache, Clamping& bound) const;
    // Writes the means and bounds of one cell; `clamping` (per pixel of the cell) bounds what
    // the colour conversion's clamping moves where it is given.
    void cell_bounds(size_t cell, const Clamping* clamping, AreaMeans& out) const;
    // The pixel span of a cell, whole pixels that it touches.
    std::pair<int, int> span_x(int column) const;
    std::pair<int, int> span_y(int row) const;

    DctLayout layout_;
    int cells_x_, cells_y_;
    std::vector<Plane> planes_;
    CellSums& sums_at(size_t component, size_t cell);
    const CellSums& sums_at(size_t component, size_t cell) const;
    std::vector<std::vector<CellSums>> sums_;  // per component, per cell of the open rows
    int open_rows_ = 0;
    std::vector<int> kept_rows_;
    std::vector<std::vector<BlockStats>> stats_;  // per component, the kept rows
    bool by_chroma_ = false;
};

}  // namespace platform
