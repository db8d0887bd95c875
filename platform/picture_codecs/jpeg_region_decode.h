// The decoder's own full-size pixels of one part of a JPEG picture, from the coefficients of
// just that part: they are written out as a small JPEG file (libjpeg's transcoding, with the
// same quantisation tables and sampling) and that is decoded as usual, with the same inverse
// DCT, upsampling and colour conversion. Every pixel whose upsampling stays inside the small
// picture comes out as in the full decode, so the caller leaves a margin of one MCU on each
// side that is not at the picture's edge; the small picture starts on the MCU grid and ends
// where the part, or the picture, ends, so its edges are the picture's own edges there.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/picture_codecs/jpeg_errors.h"

namespace platform {

struct McuRegion {
    int x0, x1;  // MCU columns [x0, x1)
    int y0, y1;  // iMCU rows [y0, y1)
};

// Decodes `region` of the picture that `source` reads (after its header and coefficients
// were read; its colour space is the one the full decode uses). `blocks(component, row)`
// gives a block row of the source's coefficients, whole MCUs wide. Each decoded row goes to
// `on_row` with its picture row, the picture column of its first pixel, its width and its
// red, green and blue bytes. False when libjpeg refuses (coefficients out of the baseline
// range, for example): then the caller decodes the whole picture instead.
bool decode_region(jpeg_decompress_struct& source,
                   const std::function<JBLOCKROW(int component, int row)>& blocks,
                   const McuRegion& region,
                   const std::function<void(int y, int x, int width, const uint8_t* rgb)>& on_row);

}  // namespace platform
