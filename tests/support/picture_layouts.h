// JPEG and JPEG 2000 files of a picture laid out in every way the decoders must read:
// sampling, progressive and sequential scans, restart markers, CMYK, YCbCr, spaced
// components, tiles, one component. The tests, the fuzz seeds and the benchmarks' pictures
// are made with them; the family itself writes only plain JPEG (platform::encode_jpeg).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/picture_codecs/picture_codecs.h"

namespace test_support {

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

// A JPEG file of the picture; quality 1..100 on libjpeg's scale. Empty when encoding fails.
std::vector<uint8_t> encode_jpeg(const platform::DecodedPicture& picture, int quality,
                                 const JpegLayout& layout);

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
    // The reversible 5/3 wavelet even when lossy (otherwise lossy files take the 9/7).
    bool reversible = false;
    // Where the picture starts on the reference grid, across and down (the tiles' grid starts
    // at 0, so the first tiles are cut).
    int origin = 0;
};

// Three components (or one); compression_ratio 0 is lossless, otherwise the target ratio
// (e.g. 20). A codestream (no JP2 boxes) says nothing of its colours. Empty when encoding
// fails.
std::vector<uint8_t> encode_jpeg2000(const platform::DecodedPicture& picture,
                                     Jpeg2000Container container, float compression_ratio,
                                     const Jpeg2000Layout& layout = {});

}  // namespace test_support
