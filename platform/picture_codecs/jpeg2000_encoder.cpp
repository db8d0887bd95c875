// JPEG 2000 files of a picture, for the tests and the benchmarks: RGB or YCbCr components,
// subsampled, in tiles, lossless or lossy.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/picture_codecs/jpeg2000_stream.h"
#include "platform/picture_codecs/picture_codecs.h"

namespace platform {

using jpeg2000::Codec;
using jpeg2000::Image;
using jpeg2000::MemoryStream;
using jpeg2000::Stream;

// Fills one 8-bit unsigned component per channel from picture.rgb, then encodes through OpenJPEG
// into an in-memory vector. It returns an empty vector if creating the image, codec or stream
// fails, or if any encoding step fails.
std::vector<uint8_t> encode_jpeg2000(const DecodedPicture& picture, Jpeg2000Container container,
                                     float compression_ratio, const Jpeg2000Layout& layout) {
    // Components as YCbCr (JPEG's formulas) or RGB, each averaged over its sampling cells.
    const int dx[3] = {layout.luma_dx, layout.chroma_dx, layout.chroma_dx};
    const int dy[3] = {layout.luma_dy, layout.chroma_dy, layout.chroma_dy};
    const int components = layout.grey ? 1 : 3;
    opj_image_cmptparm_t parts[3];
    std::memset(parts, 0, sizeof parts);
    for (int c = 0; c < components; ++c) {
        parts[c].dx = static_cast<OPJ_UINT32>(dx[c]);
        parts[c].dy = static_cast<OPJ_UINT32>(dy[c]);
        // Rounds the sample count up so that a partial sampling cell at the edge still gets a
        // sample: width 7 with dx 2 gives 4 samples, the last covering column 6 alone.
        parts[c].w = static_cast<OPJ_UINT32>((picture.width + dx[c] - 1) / dx[c]);
        parts[c].h = static_cast<OPJ_UINT32>((picture.height + dy[c] - 1) / dy[c]);
        parts[c].prec = 8;
        parts[c].sgnd = 0;
    }
    const OPJ_COLOR_SPACE space = layout.grey  ? OPJ_CLRSPC_GRAY
                                  : layout.ycc ? OPJ_CLRSPC_SYCC
                                               : OPJ_CLRSPC_SRGB;
    Image image(opj_image_create(static_cast<OPJ_UINT32>(components), parts, space));
    if (!image) return {};
    // Putting the image at the origin of the reference grid makes sample cx cover pixel columns
    // cx*dx up to (cx+1)*dx, which is the cell the averaging loop below uses.
    image->x0 = image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(picture.width);
    image->y1 = static_cast<OPJ_UINT32>(picture.height);
    auto value = [&](int c, size_t i) {
        const uint8_t* p = &picture.rgb[i * 3];
        if (!layout.ycc) return static_cast<double>(p[c]);
        const double r = p[0], g = p[1], b = p[2];
        if (c == 0) return 0.299 * r + 0.587 * g + 0.114 * b;
        if (c == 1) return -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
        return 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
    };
    for (int c = 0; c < components; ++c) {
        opj_image_comp_t& comp = image->comps[c];
        for (OPJ_UINT32 cy = 0; cy < comp.h; ++cy)
            for (OPJ_UINT32 cx = 0; cx < comp.w; ++cx) {
                double sum = 0;
                int count = 0;
                // The loop bounds are clipped at the right and bottom edges, so `count` is the
                // number of pixels the cell really covers: with width 7 and dx 2, the last cell
                // adds 1 per row, not 2.
                for (int y = static_cast<int>(cy) * dy[c];
                     y < std::min(picture.height, static_cast<int>(cy + 1) * dy[c]); ++y)
                    for (int x = static_cast<int>(cx) * dx[c];
                         x < std::min(picture.width, static_cast<int>(cx + 1) * dx[c]);
                         ++x, ++count)
                        sum += value(c, static_cast<size_t>(y) * picture.width + x);
                // Adding 0.5 before the truncating cast rounds the non-negative mean to the
                // nearest integer. The clamp keeps YCbCr values that fall outside 0..255 within
                // 8-bit precision.
                comp.data[cy * comp.w + cx] =
                    static_cast<OPJ_INT32>(std::clamp(sum / count + 0.5, 0.0, 255.0));
            }
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    // With a single layer and distortion allocation on, this rate is read as a compression ratio.
    parameters.tcp_rates[0] = compression_ratio;
    parameters.cp_disto_alloc = 1;
    // A ratio of 0 selects the reversible wavelet (lossless); any positive ratio selects the
    // irreversible one.
    parameters.irreversible = compression_ratio > 0 ? 1 : 0;
    // The colour transform needs equal components and RGB; YCbCr is already decorrelated.
    parameters.tcp_mct = layout.grey || layout.ycc || layout.chroma_dx != layout.luma_dx ||
                                 layout.chroma_dy != layout.luma_dy
                             ? 0
                             : 1;
    // Small pictures cannot hold the default number of resolution levels.
    int smaller_side = INT_MAX;
    // Resolution levels must fit the smallest component dimension, and the tile size when tiling
    // is on.
    for (int c = 0; c < components; ++c)
        smaller_side = std::min({smaller_side, static_cast<int>(image->comps[c].w),
                                 static_cast<int>(image->comps[c].h)});
    if (layout.tile_size > 0) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = parameters.cp_tdy = layout.tile_size;
        smaller_side = std::min(smaller_side, layout.tile_size);
    }
    // Counts the levels while the side, halved that many times, is still at least 4, up to 6. For
    // example, a side of 20 gives 20>>1=10 and 20>>2=5, then stops at 20>>3=2, so 3 resolutions.
    int resolutions = 1;
    while (resolutions < 6 && (smaller_side >> resolutions) >= 4) ++resolutions;
    parameters.numresolution = resolutions;

    // JP2 wraps the codestream in a box container; J2K writes the bare codestream.
    Codec codec(
        opj_create_compress(container == Jpeg2000Container::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    std::vector<uint8_t> out;
    // The input is empty and `out` receives what the stream writes, growing as needed.
    MemoryStream memory{{}, &out};
    Stream stream = jpeg2000::make_stream(memory, false);
    if (!codec || !stream) return {};
    opj_set_error_handler(codec.get(), jpeg2000::quiet, nullptr);
    opj_set_warning_handler(codec.get(), jpeg2000::quiet, nullptr);
    opj_set_info_handler(codec.get(), jpeg2000::quiet, nullptr);
    if (!opj_setup_encoder(codec.get(), &parameters, image.get())) return {};
    opj_codec_set_threads(codec.get(), jpeg2000::worker_threads());
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
        return {};
    stream.reset();  // flushes what is still buffered
    return out;
}

}  // namespace platform
