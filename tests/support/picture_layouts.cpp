/*
 * Encodes a DecodedPicture, whose rgb holds three bytes per pixel row after row, as JPEG through
 * libjpeg and as JPEG 2000 through OpenJPEG, in the layout the caller picks. encode_jpeg creates
 * the compressor, lets encode_into do all the libjpeg calls that can fail, then destroys the
 * compressor and frees the output buffer on either outcome. encode_jpeg2000 first builds an image
 * whose components are averages over each sample's cell, then derives the encoder's parameters
 * from the layout and the image's size, and writes the result into a vector. Both give an empty
 * vector when encoding fails.
 */
#include "tests/support/picture_layouts.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/picture_codecs/jpeg2000_stream.h"
#include "platform/picture_codecs/jpeg_errors.h"

namespace test_support {
namespace {

// The setjmp sits in this call so a libjpeg error that jumps back returns false from here, while
// buffer, size and line belong to the caller, which frees and destroys them either way.
bool encode_into(const platform::DecodedPicture& picture, int quality, const JpegLayout& layout,
                 jpeg_compress_struct& cinfo, platform::JpegErrors& err, unsigned char*& buffer,
                 unsigned long& size, std::vector<uint8_t>& line) {
    if (setjmp(err.jump)) return false;
    // Points libjpeg's output at buffer and size; libjpeg allocates and grows the buffer itself,
    // which is why encode_jpeg releases it with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = layout.cmyk ? 4 : 3;
    cinfo.in_color_space = layout.cmyk ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must follow it, and it resets sampling and
    // scans, so everything after it would be lost if set before.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (layout.grey) {
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    } else {
        // Only component 0 changes; the others keep their defaults, so 2, 2 gives 4:2:0 as the
        // layout describes.
        cinfo.comp_info[0].h_samp_factor = layout.luma_h;
        cinfo.comp_info[0].v_samp_factor = layout.luma_v;
    }
    cinfo.restart_interval = static_cast<unsigned>(layout.restart_interval);
    jpeg_scan_info one_per_component[MAX_COMPONENTS];  // read until jpeg_finish_compress
    // Progressive wins when both progressive and scan_per_component are set.
    if (layout.progressive) {
        jpeg_simple_progression(&cinfo);
    } else if (layout.scan_per_component) {
        // Each entry is one scan of component c alone over coefficients 0..63 with no successive
        // approximation, so num_components sequential scans replace the interleaved one.
        for (int c = 0; c < cinfo.num_components; ++c)
            one_per_component[c] = {1, {c, 0, 0, 0}, 0, 63, 0, 0};
        cinfo.scan_info = one_per_component;
        cinfo.num_scans = cinfo.num_components;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // Used only for CMYK rows, four bytes per pixel.
    line.resize(static_cast<size_t>(picture.width) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* rgb =
            picture.rgb.data() + static_cast<size_t>(cinfo.next_scanline) * picture.width * 3;
        // RGB rows go in straight from the picture, at width*3 bytes per row.
        JSAMPROW row = const_cast<uint8_t*>(rgb);
        if (layout.cmyk) {
            for (int x = 0; x < picture.width; ++x) {
                std::copy_n(rgb + x * 3, 3, &line[static_cast<size_t>(x) * 4]);
                // The fourth channel is 128 in columns 3, 7, 11 and so on, and 255 in all others.
                line[static_cast<size_t>(x) * 4 + 3] = x % 4 == 3 ? 128 : 255;
            }
            row = line.data();
        }
        // One row per call; libjpeg advances next_scanline, which ends the loop at image_height.
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

// create_compress comes before encode_into, and the destroy and free below run whether or not it
// succeeded; free of a still null buffer does nothing.
std::vector<uint8_t> encode_jpeg(const platform::DecodedPicture& picture, int quality,
                                 const JpegLayout& layout) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo;
    platform::JpegErrors err;
    platform::create_compress(err, cinfo);
    std::vector<uint8_t> line;
    const bool ok = encode_into(picture, quality, layout, cinfo, err, buffer, size, line);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out;
    if (ok) out.assign(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> encode_jpeg2000(const platform::DecodedPicture& picture,
                                     Jpeg2000Container container, float compression_ratio,
                                     const Jpeg2000Layout& layout) {
    // Components as YCbCr (JPEG's formulas) or RGB, each averaged over its sampling cells.
    const int dx[3] = {layout.luma_dx, layout.chroma_dx, layout.chroma_dx};
    // Index 0 is luma and indices 1 and 2 chroma; a grey picture uses only index 0.
    const int dy[3] = {layout.luma_dy, layout.chroma_dy, layout.chroma_dy};
    const int components = layout.grey ? 1 : 3;
    opj_image_cmptparm_t parts[3];
    // Zeroed so fields not set below stay 0.
    std::memset(parts, 0, sizeof parts);
    for (int c = 0; c < components; ++c) {
        parts[c].dx = static_cast<OPJ_UINT32>(dx[c]);
        parts[c].dy = static_cast<OPJ_UINT32>(dy[c]);
        // Ceiling division: a component with spacing d has its samples at multiples of d on the
        // reference grid, so the first one at or after v is number ceil(v/d). With origin 3, width
        // 10 and d 2: x0 = 2, the end is ceil(13/2) = 7, so w = 5 samples at grid 4, 6, 8, 10, 12.
        auto on_grid = [](int v, int d) { return (v + d - 1) / d; };
        parts[c].x0 = static_cast<OPJ_UINT32>(on_grid(layout.origin, dx[c]));
        parts[c].y0 = static_cast<OPJ_UINT32>(on_grid(layout.origin, dy[c]));
        parts[c].w =
            static_cast<OPJ_UINT32>(on_grid(layout.origin + picture.width, dx[c])) - parts[c].x0;
        parts[c].h =
            static_cast<OPJ_UINT32>(on_grid(layout.origin + picture.height, dy[c])) - parts[c].y0;
        parts[c].prec = 8;
        parts[c].sgnd = 0;
    }
    const OPJ_COLOR_SPACE space = layout.grey  ? OPJ_CLRSPC_GRAY
                                  : layout.ycc ? OPJ_CLRSPC_SYCC
                                               : OPJ_CLRSPC_SRGB;
    platform::jpeg2000::Image image(
        opj_image_create(static_cast<OPJ_UINT32>(components), parts, space));
    if (!image) return {};
    // The image spans origin to origin plus size on the reference grid, the same span the
    // components' x0, y0, w and h were derived from above.
    image->x0 = image->y0 = static_cast<OPJ_UINT32>(layout.origin);
    image->x1 = static_cast<OPJ_UINT32>(layout.origin + picture.width);
    image->y1 = static_cast<OPJ_UINT32>(layout.origin + picture.height);
    // Component c of pixel i: the raw channel for RGB (so grey takes red), or Y, Cb or Cr by
    // JPEG's formulas with chroma offset by 128.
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
                // The picture's pixels that the sample covers on the reference grid.
                const int sx = static_cast<int>(comp.x0 + cx) * dx[c] - layout.origin;
                const int sy = static_cast<int>(comp.y0 + cy) * dy[c] - layout.origin;
                for (int y = std::max(sy, 0); y < std::min(picture.height, sy + dy[c]); ++y)
                    for (int x = std::max(sx, 0); x < std::min(picture.width, sx + dx[c]);
                         ++x, ++count)
                        sum += value(c, static_cast<size_t>(y) * picture.width + x);
                // Adding 0.5 before truncation rounds; the clamp holds YCbCr results that fall
                // just outside 0..255.
                comp.data[cy * comp.w + cx] =
                    static_cast<OPJ_INT32>(std::clamp(sum / count + 0.5, 0.0, 255.0));
            }
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.image_offset_x0 = parameters.image_offset_y0 = layout.origin;
    parameters.tcp_numlayers = 1;
    // One quality layer at the given ratio; cp_disto_alloc makes OpenJPEG allocate by rate, and a
    // ratio of 0 asks it for a lossless layer.
    parameters.tcp_rates[0] = compression_ratio;
    parameters.cp_disto_alloc = 1;
    // The 9/7 wavelet only when lossy and not forced reversible.
    parameters.irreversible = compression_ratio > 0 && !layout.reversible ? 1 : 0;
    // The colour transform needs equal components and RGB; YCbCr is already decorrelated.
    parameters.tcp_mct = layout.grey || layout.ycc || layout.chroma_dx != layout.luma_dx ||
                                 layout.chroma_dy != layout.luma_dy
                             ? 0
                             : 1;
    // Small pictures cannot hold the default number of resolution levels.
    int smaller_side = INT_MAX;
    // The smallest width or height over all components, after their subsampling.
    for (int c = 0; c < components; ++c)
        smaller_side = std::min({smaller_side, static_cast<int>(image->comps[c].w),
                                 static_cast<int>(image->comps[c].h)});
    // Tiles also cap the side, since every tile is coded on its own.
    if (layout.tile_size > 0) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = parameters.cp_tdy = layout.tile_size;
        smaller_side = std::min(smaller_side, layout.tile_size);
    }
    // Counts levels while the side halved that often is still at least 4, up to 6: a side of 20
    // gives 2 (10) and 3 (5), then 2 stops it, so 3 resolutions.
    int resolutions = 1;
    while (resolutions < 6 && (smaller_side >> resolutions) >= 4) ++resolutions;
    parameters.numresolution = resolutions;

    platform::jpeg2000::Codec codec(
        opj_create_compress(container == Jpeg2000Container::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    std::vector<uint8_t> out;
    // The stream writes what the encoder produces into out through memory.
    platform::jpeg2000::MemoryStream memory{{}, &out};
    platform::jpeg2000::Stream stream = platform::jpeg2000::make_stream(memory, false);
    if (!codec || !stream) return {};
    // All three of the library's message handlers go to quiet.
    opj_set_error_handler(codec.get(), platform::jpeg2000::quiet, nullptr);
    opj_set_warning_handler(codec.get(), platform::jpeg2000::quiet, nullptr);
    opj_set_info_handler(codec.get(), platform::jpeg2000::quiet, nullptr);
    // Parameters are applied before threads are set and before start, encode and end, which must
    // run in that order.
    if (!opj_setup_encoder(codec.get(), &parameters, image.get())) return {};
    opj_codec_set_threads(codec.get(), platform::jpeg2000::worker_threads());
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
        return {};
    stream.reset();  // flushes what is still buffered
    return out;
}

}  // namespace test_support
