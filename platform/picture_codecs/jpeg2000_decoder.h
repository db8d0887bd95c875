// The JPEG 2000 decoder's pieces that the whole-picture decode and the area means share: a
// file opened with its colour channels chosen and its resolution level set, decoded whole or
// in parts, and the decoded samples laid out as an RGB picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/picture_codecs/jp2_colour_boxes.h"
#include "platform/picture_codecs/jpeg2000_stream.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "platform/picture_codecs/wavelet_bound.h"

namespace platform::jpeg2000 {

// A picture decoded at some resolution level, its pixels laid on the grid of its finest
// component, with each pixel edge's position on the picture's reference grid (in half
// units, so the edge pixels, which the picture may cut, count by their true size).
struct GridPicture {
    DecodedPicture picture;
    std::vector<int64_t> edges_x, edges_y;
    // The absolute index of the first pixel's sample on its component's grid at the decode's
    // level, across and down: where a decoded area lies in the whole picture.
    int64_t first_x = 0, first_y = 0;
};

// A part of the picture on its reference grid.
struct Area {
    int64_t x0, y0, x1, y1;
};

// A file opened for decoding: its header read, the components to decode chosen, and the
// resolution level set. Not movable: the library's stream points at `memory`.
struct Decoder {
    MemoryStream memory;
    Codec codec;
    Stream stream;
    Image image;  // the header, then what opj_decode gives
    std::string message;
    uint32_t reduction = 0;
    Jp2ColourBoxes boxes;
    // The colour channels: 1 (grey) or 3, each a codestream component, perhaps through a
    // palette column.
    std::vector<Jp2Channel> channels;
    int components = 0;               // in the codestream
    std::vector<OPJ_UINT32> decoded;  // the components decoded, in order
    bool single_tile = false;
    // The tile grid on the reference grid, as the main header gives it.
    struct Tiling {
        int64_t x0 = 0, y0 = 0, width = 1, height = 1;
    } tiling;
    // Per codestream component: the wavelet filter, from the main header. A tile-part header
    // may give a tile another (`tiles_recode`).
    std::vector<WaveletFilter> filters;
    bool tiles_recode = false;
    // The first three components pass through a colour transform inside the codec.
    bool colour_transform = false;

    int channel_count() const { return static_cast<int>(channels.size()); }
    // The image's component that channel `i` takes its samples from: the header lists every
    // component, a decode only those decoded.
    const opj_image_comp_t& comp(int i) const {
        const auto c = static_cast<OPJ_UINT32>(channels[static_cast<size_t>(i)].component);
        if (image->numcomps == static_cast<OPJ_UINT32>(components)) return image->comps[c];
        return image->comps[std::lower_bound(decoded.begin(), decoded.end(), c) - decoded.begin()];
    }
    const Jp2Palette* palette_of(int i) const {
        return channels[static_cast<size_t>(i)].column >= 0 ? &*boxes.palette : nullptr;
    }
};

// Opens `file` dropping the resolution levels that keep every colour component at least
// min_width × min_height samples, at most `most_levels` (none for a palette's indices).
// Nothing, with the reason in `error`, when the file cannot be decoded.
std::unique_ptr<Decoder> open_decoder(std::span<const uint8_t> file, uint64_t min_width,
                                      uint64_t min_height, uint64_t max_pixels, std::string* error,
                                      uint32_t most_levels = UINT32_MAX);

// Decodes the whole picture, or just `area` of it. On a picture of one tile, one decoder may
// decode several areas one after the other (the library keeps what it has read); otherwise
// it decodes once.
bool decode(Decoder& decoder, const Area* area, std::string* error);

// One axis of the pixel grid of a decode at resolution level `reduction` (0: full size),
// from the picture's bounds and its components' spacing alone (the header suffices): the
// pixel edges as in GridPicture, and per channel the absolute index, on its component's grid
// at that level, of the first sample, and for each pixel the sample it shows, counted from
// that one.
struct GridAxis {
    std::vector<int64_t> edges;
    std::vector<int64_t> first;
    std::vector<std::vector<int>> sample;
    int finest = 0;  // the channel whose samples are the pixels
};
// Whether three channels are YCbCr, which to_grid converts to RGB.
bool is_ycc(const Decoder& decoder);

GridAxis grid_axis(const Decoder& decoded, uint32_t reduction, bool horizontal);

// The decoded channels as one RGB picture on the grid of the finest component, each pixel
// converted on its own (so clamping happens per pixel, as in any full-size decode). With
// `clamped`, also where a value may have been clamped on the way (the codec clamps each
// sample, the YCbCr conversion each pixel).
struct ClampedValues {
    // Pictures of the same size, 255 where a channel's value may have been clamped down to
    // 255 (`high`) or up to 0 (`low`), 0 elsewhere.
    std::vector<uint8_t> high, low;
};
GridPicture to_grid(const Decoder& decoded, ClampedValues* clamped = nullptr);

// For the cells of a `width` × `height` grid over the picture: how far a cell's means from
// the decode at level `header.reduction` can lie from the full-size decode's (see
// wavelet_bound.h), as far as the picture's geometry and filters tell. From the header and
// the whole picture's bounds (before any area is set).
struct LevelBounds {
    // Per channel and cell: the bound of the channel's own samples.
    std::vector<std::vector<double>> own;
    // Per channel: how far a clamped sample may have been moved.
    std::vector<double> overshoot;
    bool ycc = false;
    bool reduced = false;
};
LevelBounds level_bounds(const Decoder& header, int width, int height);

// One cell's bounds below and above, per channel, given the shares of its area whose values
// may have been clamped down to 255 (`high`) and up to 0 (`low`) (to_grid's `clamped`).
// Infinite where the codestream's geometry gives no bound; 0 at full size.
void cell_bounds(const LevelBounds& level, size_t cell, const double high[3], const double low[3],
                 float below[3], float above[3]);

}  // namespace platform::jpeg2000
