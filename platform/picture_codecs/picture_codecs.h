// JPEG and JPEG 2000 pictures in, JPEG out. The decoders never end the program, whatever the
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

// A JPEG file of the picture: baseline, 4:2:0, quality 1..100 on libjpeg's scale. Empty when
// encoding fails.
std::vector<uint8_t> encode_jpeg(const DecodedPicture& picture, int quality);

// JP2 files and bare J2K codestreams, told apart by their first bytes.
std::optional<DecodedPicture> decode_jpeg2000(std::span<const uint8_t> file,
                                              const DecodeRequest& request,
                                              std::string* error = nullptr);

// Whether a cell with these three means and bounds needs its exact means.
using CellTest = std::function<bool(const float* rgb, const float* below, const float* above)>;

// The means of `width` × `height` equal cells over the whole picture, from a decode that
// drops the resolution levels which keep every colour component at least `samples_per_cell`
// samples per cell in each direction (0: the full decode, whose bounds are 0), each cell
// with the bounds that the wavelet filters give for its own place and size (see
// wavelet_bound.h). The cells that `needs_exact` picks are then decoded at full size, just
// the part of the picture they cover, and get exact means (bounds 0).
std::optional<AreaMeans> jpeg2000_area_means(std::span<const uint8_t> file, int width, int height,
                                             int samples_per_cell, uint64_t max_pixels,
                                             std::string* error = nullptr,
                                             const CellTest& needs_exact = {});

}  // namespace platform
