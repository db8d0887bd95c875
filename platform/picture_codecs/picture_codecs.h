// JPEG and JPEG 2000 pictures in and out. The decoders never end the program, whatever the
// input: every failure (truncated, corrupt, unsupported, oversized) returns nothing and
// describes itself in `error`.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/picture_codecs/area_means.h"

namespace platform {

// Three bytes per pixel (red, green, blue), rows from the top, no padding.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

struct DecodeRequest {
    // The codecs may decode at a reduced size (JPEG: 1/2, 1/4 or 1/8 by DCT scaling; JPEG
    // 2000: dropping resolution levels) as long as the result stays at least this large.
    // The defaults ask for the full size.
    int min_width = INT_MAX;
    int min_height = INT_MAX;
    // Pictures with more pixels than this are refused before anything large is allocated.
    uint64_t max_pixels = 100'000'000;
};

std::optional<DecodedPicture> decode_jpeg(std::span<const uint8_t> file,
                                          const DecodeRequest& request,
                                          std::string* error = nullptr);

// The means of `width` × `height` equal cells over the whole full-size picture, taken row
// by row as the decoder gives them, so the picture is never held whole. Exact: the bounds
// are 0.
std::optional<AreaMeans> jpeg_area_means(std::span<const uint8_t> file, int width, int height,
                                         uint64_t max_pixels, std::string* error = nullptr);

// How a JPEG file is laid out: the luma sampling factors (2, 2 is 4:2:0; 2, 1 is 4:2:2;
// 1, 2 is 4:4:0; 1, 1 is 4:4:4), progressive or sequential, grey (one component) or colour.
struct JpegLayout {
    int luma_h = 2;
    int luma_v = 2;
    bool progressive = false;
    bool grey = false;
    // A restart marker every this many MCUs (0: none).
    int restart_interval = 0;
    // Sequential, one scan per component instead of one interleaved scan.
    bool scan_per_component = false;
    // Four components, CMYK as Adobe writes it (inverted: 255 is no ink), with the picture's
    // red, green and blue as C, M and Y and K at 255 except in every fourth column.
    bool cmyk = false;
};

// A JPEG file of the picture; quality 1..100 on libjpeg's scale. The default layout is
// baseline with three colour components. Empty when encoding fails.
std::vector<uint8_t> encode_jpeg(const DecodedPicture& picture, int quality,
                                 const JpegLayout& layout = {});

// JP2 files and bare J2K codestreams, told apart by their first bytes.
std::optional<DecodedPicture> decode_jpeg2000(std::span<const uint8_t> file,
                                              const DecodeRequest& request,
                                              std::string* error = nullptr);

// Whether a cell with these three means and bounds needs its exact means.
using CellTest = std::function<bool(const float* rgb, const float* bound)>;

// The means of `width` × `height` equal cells over the whole picture, from a decode that
// drops the resolution levels which keep every colour component at least `samples_per_cell`
// samples per cell in each direction (0: the full decode, whose bounds are 0). The cells that
// `needs_exact` picks are then decoded at full size, just the part of the picture they
// cover, and get exact means (bound 0).
std::optional<AreaMeans> jpeg2000_area_means(std::span<const uint8_t> file, int width, int height,
                                             int samples_per_cell, uint64_t max_pixels,
                                             std::string* error = nullptr,
                                             const CellTest& needs_exact = {});

// How far a cell's means from such a reduced decode may lie from those of the full decode.
// A lower resolution level is the wavelet low-pass of the picture, not its box mean: it
// spreads each sample a few samples beyond the cell it lies in, so the error shrinks with
// the number of samples a cell keeps. The figures are the worst seen on the hardest pictures
// we could make (sharp black and white edges, stripes and checkers at and between the cell
// edges, lossless and lossy: 13, 36 and 73 levels), with a margin; the tests check them.
constexpr float jpeg2000_reduction_bound(int samples_per_cell) {
    return samples_per_cell >= 8 ? 16.0f : samples_per_cell >= 4 ? 40.0f : 80.0f;
}

enum class Jpeg2000Container { Codestream, Jp2 };

// How a JPEG 2000 file is laid out: RGB or YCbCr components, each component's sample
// spacing on the picture's grid (luma: the first, chroma: the other two), and the size of
// its square tiles (0: the whole picture is one tile). `grey`: one component alone, the
// picture's red samples (which may as well be palette indices).
struct Jpeg2000Layout {
    bool ycc = false;
    int luma_dx = 1, luma_dy = 1;
    int chroma_dx = 1, chroma_dy = 1;
    int tile_size = 0;
    bool grey = false;
};

// Three components (or one); compression_ratio 0 is lossless, otherwise the target ratio (e.g. 20).
// A codestream (no JP2 boxes) says nothing of its colours. Empty when encoding fails.
std::vector<uint8_t> encode_jpeg2000(const DecodedPicture& picture, Jpeg2000Container container,
                                     float compression_ratio, const Jpeg2000Layout& layout = {});

}  // namespace platform
