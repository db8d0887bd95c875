#include "platform/picture_codecs/jpeg2000_decoder.h"

#include <algorithm>

#include "platform/picture_codecs/sample_depth.h"

namespace platform::jpeg2000 {
namespace {

// The samples `columns` names of one row of a component, each in 8 bits: through the
// palette `column` when there is one (the indices were checked after decoding), else as they
// are. Most pictures have 8-bit samples on the component's own grid (`in_order`: column x is
// sample x), which take the short way.
void row_to_8_bits(const opj_image_comp_t& comp, const OPJ_INT32* samples,
                   const std::vector<int>& columns, bool in_order, const Jp2Palette* palette,
                   int column, uint8_t* out) {
    const size_t n = columns.size();
    if (palette) {
        for (size_t x = 0; x < n; ++x) out[x] = palette->at(samples[columns[x]], column);
        return;
    }
    if (comp.prec == 8 && in_order) {
        const int offset = comp.sgnd ? 128 : 0;
        for (size_t x = 0; x < n; ++x)
            out[x] = static_cast<uint8_t>(std::clamp(samples[x] + offset, 0, 255));
        return;
    }
    for (size_t x = 0; x < n; ++x)
        out[x] = static_cast<uint8_t>(
            sample_to_8_bits(samples[columns[x]], static_cast<int>(comp.prec), comp.sgnd != 0));
}

uint8_t clamp8(double v) {
    return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

uint64_t ceil_div(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

std::optional<DecodedPicture> fail(std::string* error, std::string why) {
    if (error) *error = why.empty() ? "not a readable JPEG 2000 file" : std::move(why);
    return std::nullopt;
}

// The library reads the whole main header, and sets up every tile, before it says how large
// the picture is; a header of a few bytes that claims tens of thousands of tiles keeps it
// busy for seconds. So the size marker (SIZ) is read here first: pictures over the pixel
// limit, and pictures cut into more tiles than a picture of their size needs, are refused
// before the library sees them. Nothing when the marker is not found where it must be.
struct SizeMarker {
    uint64_t pixels;
    uint64_t tiles;
};

std::optional<SizeMarker> size_marker(std::span<const uint8_t> file) {
    // The codestream starts with SOC, SIZ; in a JP2 file it is the content of the jp2c box.
    size_t at = 0;
    for (; at + 4 <= file.size(); ++at)
        if (file[at] == 0xFF && file[at + 1] == 0x4F && file[at + 2] == 0xFF &&
            file[at + 3] == 0x51)
            break;
    if (at + 4 + 38 > file.size()) return std::nullopt;
    auto u32 = [&](size_t offset) {
        const uint8_t* p = &file[at + 4 + offset];
        return uint64_t{p[0]} << 24 | uint64_t{p[1]} << 16 | uint64_t{p[2]} << 8 | p[3];
    };
    // Lsiz (2), Rsiz (2), Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz.
    const uint64_t x1 = u32(4), y1 = u32(8), x0 = u32(12), y0 = u32(16);
    const uint64_t tw = u32(20), th = u32(24), tx0 = u32(28), ty0 = u32(32);
    if (x1 <= x0 || y1 <= y0 || tw == 0 || th == 0 || tx0 > x0 || ty0 > y0) return std::nullopt;
    const uint64_t tiles_x = (x1 - tx0 + tw - 1) / tw - (x0 - tx0) / tw;
    const uint64_t tiles_y = (y1 - ty0 + th - 1) / th - (y0 - ty0) / th;
    return SizeMarker{(x1 - x0) * (y1 - y0), tiles_x * tiles_y};
}

// The components that a codestream's colour transform joins.
constexpr int kTransformedComponents = 3;

// Tiles of 64 × 64 pixels are the smallest that encoders make for pictures of any size.
constexpr uint64_t kPixelsPerTileAtLeast = 64 * 64;
constexpr uint64_t kTilesAlwaysAllowed = 1024;

// Three colour components count as YCbCr when the file says so, and also when it says
// nothing (a bare codestream) but samples the second and third more coarsely than the first:
// subsampled chroma is what YCbCr pictures have, and other readers take them so too.
bool is_ycc(const Decoder& decoder) {
    if (decoder.channel_count() < 3) return false;
    const opj_image_t& image = *decoder.image;
    if (image.color_space == OPJ_CLRSPC_SYCC) return true;
    if (image.color_space != OPJ_CLRSPC_UNKNOWN && image.color_space != OPJ_CLRSPC_UNSPECIFIED)
        return false;
    const opj_image_comp_t &c0 = decoder.comp(0), &c1 = decoder.comp(1), &c2 = decoder.comp(2);
    return c1.dx > c0.dx || c1.dy > c0.dy || c2.dx > c0.dx || c2.dy > c0.dy;
}

}  // namespace

std::unique_ptr<Decoder> open_decoder(std::span<const uint8_t> file, uint64_t min_width,
                                      uint64_t min_height, uint64_t max_pixels,
                                      std::string* error) {
    auto failed = [error](std::string why) -> std::unique_ptr<Decoder> {
        fail(error, std::move(why));
        return nullptr;
    };
    const bool jp2 = is_jp2_file(file);
    if (const std::optional<SizeMarker> size = size_marker(file)) {
        if (size->pixels > max_pixels) return failed("picture too large");
        if (size->tiles > std::max(kTilesAlwaysAllowed, size->pixels / kPixelsPerTileAtLeast))
            return failed("too many tiles");
    }
    auto out = std::make_unique<Decoder>();
    // Read before the library reads them, which would say less of what is wrong.
    std::string why;
    std::optional<Jp2ColourBoxes> boxes = read_jp2_colour_boxes(file, &why);
    if (!boxes) return failed(why);
    out->boxes = std::move(*boxes);
    out->memory.in = file;
    out->codec.reset(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    out->stream = make_stream(out->memory, true);
    if (!out->codec || !out->stream) return failed("out of memory");
    opj_codec_t* codec = out->codec.get();
    const std::string& message = out->message;
    opj_set_error_handler(codec, keep_first_error, &out->message);
    opj_set_warning_handler(codec, quiet, nullptr);
    opj_set_info_handler(codec, quiet, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // The colour boxes are applied here, to the samples as decoded (see Decoder::channels).
    parameters.flags |= OPJ_DPARAMETERS_IGNORE_PCLR_CMAP_CDEF_FLAG;
    if (!opj_setup_decoder(codec, &parameters)) return failed(message);
    // Missing data is an error, not a picture with blurred or empty parts.
    opj_decoder_set_strict_mode(codec, OPJ_TRUE);
    opj_codec_set_threads(codec, worker_threads());

    opj_image_t* raw_image = nullptr;
    if (!opj_read_header(out->stream.get(), codec, &raw_image)) return failed(message);
    out->image.reset(raw_image);
    opj_image_t& image = *out->image;
    if (image.x1 <= image.x0 || image.y1 <= image.y0 || image.numcomps == 0)
        return failed("empty picture");
    const uint64_t full_w = image.x1 - image.x0, full_h = image.y1 - image.y0;
    if (full_w * full_h > max_pixels) return failed("picture too large");
    out->components = static_cast<int>(image.numcomps);
    std::optional<std::vector<Jp2Channel>> channels =
        jp2_colour_channels(out->boxes, out->components, &why);
    if (!channels) return failed(why);
    out->channels = std::move(*channels);
    for (const Jp2Channel& c : out->channels) {
        out->decoded.push_back(static_cast<OPJ_UINT32>(c.component));
        // The first three components may share a colour transform, which needs all three.
        if (c.component < kTransformedComponents && out->components >= kTransformedComponents)
            out->decoded.insert(out->decoded.end(), {0, 1, 2});
    }
    std::sort(out->decoded.begin(), out->decoded.end());
    out->decoded.erase(std::unique(out->decoded.begin(), out->decoded.end()), out->decoded.end());
    bool indexed = false;
    for (int c = 0; c < out->channel_count(); ++c) {
        if (out->comp(c).dx == 0 || out->comp(c).dy == 0) return failed("bad sampling");
        indexed = indexed || out->palette_of(c);
    }

    // Drop resolution levels while every component stays large enough. Not for palette
    // indices: a lower level is a low-pass of them, and a mean of indices names no colour.
    if (opj_codestream_info_v2_t* info = opj_get_cstr_info(codec)) {
        out->single_tile = info->tw == 1 && info->th == 1;
        uint32_t resolutions = 33;
        if (indexed)
            resolutions = 1;
        else if (info->m_default_tile_info.tccp_info)
            for (uint32_t c = 0; c < info->nbcomps; ++c)
                resolutions =
                    std::min(resolutions, info->m_default_tile_info.tccp_info[c].numresolutions);
        opj_destroy_cstr_info(&info);
        auto fits = [&](uint32_t levels) {
            for (int c = 0; c < out->channel_count(); ++c) {
                const opj_image_comp_t& comp = out->comp(c);
                const uint64_t w = ceil_div(image.x1, comp.dx) - ceil_div(image.x0, comp.dx);
                const uint64_t h = ceil_div(image.y1, comp.dy) - ceil_div(image.y0, comp.dy);
                if ((w >> levels) < min_width || (h >> levels) < min_height) return false;
            }
            return true;
        };
        while (out->reduction + 1 < resolutions && out->reduction < 16 && fits(out->reduction + 1))
            ++out->reduction;
    }
    if (out->reduction > 0 && !opj_set_decoded_resolution_factor(codec, out->reduction))
        return failed(message);
    // Components that are no colour (alpha, extra channels) are not decoded at all.
    if (out->decoded.size() < image.numcomps &&
        !opj_set_decoded_components(codec, static_cast<OPJ_UINT32>(out->decoded.size()),
                                    out->decoded.data(), OPJ_FALSE))
        return failed(message);
    return out;
}

bool decode(Decoder& decoder, const Area* area, std::string* error) {
    opj_codec_t* codec = decoder.codec.get();
    opj_image_t& image = *decoder.image;
    if (area &&
        !opj_set_decode_area(codec, &image, static_cast<OPJ_INT32>(area->x0),
                             static_cast<OPJ_INT32>(area->y0), static_cast<OPJ_INT32>(area->x1),
                             static_cast<OPJ_INT32>(area->y1))) {
        fail(error, decoder.message);
        return false;
    }
    if (!opj_decode(codec, decoder.stream.get(), &image) ||
        (!area && !opj_end_decompress(codec, decoder.stream.get()))) {
        fail(error, decoder.message);
        return false;
    }
    if (image.numcomps != static_cast<OPJ_UINT32>(decoder.components) &&
        image.numcomps != decoder.decoded.size()) {
        fail(error, "incomplete picture data");
        return false;
    }
    for (int c = 0; c < decoder.channel_count(); ++c) {
        const opj_image_comp_t& comp = decoder.comp(c);
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.prec == 0 || comp.prec > 31) {
            fail(error, "incomplete picture data");
            return false;
        }
        // An index beyond the palette names no colour: the file is damaged, and no colour is
        // made up for it.
        if (const Jp2Palette* palette = decoder.palette_of(c)) {
            const size_t n = static_cast<size_t>(comp.w) * comp.h;
            const auto outside = std::find_if(comp.data, comp.data + n, [palette](OPJ_INT32 v) {
                return v < 0 || v >= palette->entries;
            });
            if (outside != comp.data + n) {
                fail(error, "palette index " + std::to_string(*outside) +
                                " outside the palette's " + std::to_string(palette->entries) +
                                " colours");
                return false;
            }
        }
    }
    return true;
}

GridPicture to_grid(const Decoder& decoded) {
    const opj_image_t& image = *decoded.image;
    const int64_t scale = int64_t{1} << decoded.reduction;
    // Positions in half units of the reference grid. A full-size sample j of a component
    // spaced d covers [j·d, (j+1)·d); a sample k of a lower level is the low-pass centred on
    // full-size sample k·2^r, so it stands for the 2^r samples around that one, half of them
    // before it: [(k·2^r + ½ - 2^r/2)·d, (k·2^r + ½ + 2^r/2)·d). (At the full size, r = 0,
    // both are the same.)
    struct Axis {
        int64_t spacing, first, count;
        int64_t lower_edge(int64_t k) const {
            return spacing * (2 * scale * (first + k) + 1 - scale);
        }
        int64_t scale;
    };
    auto axis = [&](const opj_image_comp_t& comp, bool horizontal) {
        const int64_t d = horizontal ? comp.dx : comp.dy;
        const auto origin = static_cast<int64_t>(horizontal ? image.x0 : image.y0);
        const auto first = static_cast<int64_t>(
            ceil_div(ceil_div(static_cast<uint64_t>(origin), static_cast<uint64_t>(d)),
                     static_cast<uint64_t>(scale)));
        return Axis{d, first, static_cast<int64_t>(horizontal ? comp.w : comp.h), scale};
    };
    // The pixels are the samples of the finest component; their edges cut to the picture.
    auto pixel_edges = [&](bool horizontal) {
        int finest = 0;
        for (int c = 1; c < decoded.channel_count(); ++c)
            if ((horizontal ? decoded.comp(c).dx : decoded.comp(c).dy) <
                (horizontal ? decoded.comp(finest).dx : decoded.comp(finest).dy))
                finest = c;
        const Axis a = axis(decoded.comp(finest), horizontal);
        const int64_t from = 2 * static_cast<int64_t>(horizontal ? image.x0 : image.y0);
        const int64_t to = 2 * static_cast<int64_t>(horizontal ? image.x1 : image.y1);
        std::vector<int64_t> edges{from};
        for (int64_t k = 1; k < a.count; ++k)
            edges.push_back(std::clamp(a.lower_edge(k), edges.back(), to));
        edges.push_back(to);
        return edges;
    };
    GridPicture out;
    out.edges_x = pixel_edges(true);
    out.edges_y = pixel_edges(false);
    const int width = static_cast<int>(out.edges_x.size() - 1);
    const int height = static_cast<int>(out.edges_y.size() - 1);
    // Per component and pixel column (row): the sample whose area holds the pixel's centre.
    auto index_table = [&](const std::vector<int64_t>& edges, bool horizontal) {
        std::vector<std::vector<int>> table(static_cast<size_t>(decoded.channel_count()));
        for (int c = 0; c < decoded.channel_count(); ++c) {
            const Axis a = axis(decoded.comp(c), horizontal);
            for (size_t i = 0; i + 1 < edges.size(); ++i) {
                const int64_t centre = (edges[i] + edges[i + 1]) / 2;
                const int64_t k = (centre - a.lower_edge(0)) / (2 * a.scale * a.spacing);
                table[static_cast<size_t>(c)].push_back(
                    static_cast<int>(std::clamp<int64_t>(k, 0, a.count - 1)));
            }
        }
        return table;
    };
    const auto xi = index_table(out.edges_x, true), yi = index_table(out.edges_y, false);
    out.picture.width = width;
    out.picture.height = height;
    out.picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    const bool ycc = is_ycc(decoded);
    // Row by row: each component's samples for the row's pixels in 8 bits first, then the
    // pixels. The per-component loops are plain enough for the compiler to vectorise.
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(decoded.channel_count()),
                                           std::vector<uint8_t>(static_cast<size_t>(width)));
    std::vector<bool> in_order(static_cast<size_t>(decoded.channel_count()));
    for (size_t c = 0; c < in_order.size(); ++c) {
        const std::vector<int>& columns = xi[c];
        bool same = columns.size() == decoded.comp(static_cast<int>(c)).w;
        for (size_t x = 0; x < columns.size() && same; ++x)
            same = columns[x] == static_cast<int>(x);
        in_order[c] = same;
    }
    uint8_t* dst = out.picture.rgb.data();
    for (int y = 0; y < height; ++y) {
        for (size_t c = 0; c < rows.size(); ++c) {
            const auto channel = static_cast<int>(c);
            const opj_image_comp_t& comp = decoded.comp(channel);
            const OPJ_INT32* samples = comp.data + static_cast<size_t>(yi[c][y]) * comp.w;
            row_to_8_bits(comp, samples, xi[c], in_order[c], decoded.palette_of(channel),
                          decoded.channels[c].column, rows[c].data());
        }
        const uint8_t* r = rows[0].data();
        if (decoded.channel_count() == 1) {
            for (int x = 0; x < width; ++x, dst += 3) dst[0] = dst[1] = dst[2] = r[x];
            continue;
        }
        const uint8_t *g = rows[1].data(), *b = rows[2].data();
        if (ycc) {
            for (int x = 0; x < width; ++x, dst += 3) {
                const int luma = r[x], cb = g[x] - 128, cr = b[x] - 128;
                dst[0] = clamp8(luma + 1.402 * cr);
                dst[1] = clamp8(luma - 0.344136 * cb - 0.714136 * cr);
                dst[2] = clamp8(luma + 1.772 * cb);
            }
        } else {
            for (int x = 0; x < width; ++x, dst += 3) {
                dst[0] = r[x];
                dst[1] = g[x];
                dst[2] = b[x];
            }
        }
    }
    return out;
}

}  // namespace platform::jpeg2000

namespace platform {

std::optional<DecodedPicture> decode_jpeg2000(std::span<const uint8_t> file,
                                              const DecodeRequest& request, std::string* error) {
    const std::unique_ptr<jpeg2000::Decoder> decoder = jpeg2000::open_decoder(
        file, static_cast<uint64_t>(request.min_width), static_cast<uint64_t>(request.min_height),
        request.max_pixels, error);
    if (!decoder || !jpeg2000::decode(*decoder, nullptr, error)) return std::nullopt;
    return jpeg2000::to_grid(*decoder).picture;
}

}  // namespace platform
