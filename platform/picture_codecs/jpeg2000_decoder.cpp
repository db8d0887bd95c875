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

bool at_limit(uint8_t v) {
    return v == 0 || v == 255;
}

// Marks the channels of one row whose samples may have been clamped: those at 255 in `high`,
// those at 0 in `low`. When the channels are converted from YCbCr, a clamped sample moves
// each of the pixel's channels either way: all three are marked in both. (The conversion's
// own clamping is marked by the caller, from the converted pixels.)
void mark_clamped(const std::vector<std::vector<uint8_t>>& rows, bool ycc, int width, uint8_t* high,
                  uint8_t* low) {
    for (int x = 0; x < width; ++x, high += 3, low += 3) {
        bool any = false;
        for (size_t c = 0; c < rows.size(); ++c) {
            const uint8_t v = rows[c][static_cast<size_t>(x)];
            any = any || at_limit(v);
            const size_t ch = rows.size() == 1 ? 0 : c;
            if (v == 255) high[ch] = 255;
            if (v == 0) low[ch] = 255;
        }
        if (rows.size() == 1) {
            high[1] = high[2] = high[0];
            low[1] = low[2] = low[0];
        }
        if (ycc && any) high[0] = high[1] = high[2] = low[0] = low[1] = low[2] = 255;
    }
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

// Where the codestream starts, with SOC, SIZ; in a JP2 file it is the content of the jp2c box.
size_t codestream_start(std::span<const uint8_t> file) {
    size_t at = 0;
    for (; at + 4 <= file.size(); ++at)
        if (file[at] == 0xFF && file[at + 1] == 0x4F && file[at + 2] == 0xFF &&
            file[at + 3] == 0x51)
            break;
    return at;
}

std::optional<SizeMarker> size_marker(std::span<const uint8_t> file) {
    const size_t at = codestream_start(file);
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

// Whether a tile-part header sets the coding style (COD or COC marker) anew, which may give a
// tile another wavelet filter than the main header says. Walks the codestream's markers
// from the start of the codestream `at`: the main header's segments, then the tile-parts.
bool tile_parts_set_coding(std::span<const uint8_t> file, size_t at) {
    constexpr uint8_t kSot = 0x90, kSod = 0x93, kCod = 0x52, kCoc = 0x53;
    auto u16 = [&](size_t i) { return size_t{file[i]} << 8 | file[i + 1]; };
    auto u32 = [&](size_t i) { return u16(i) << 16 | u16(i + 2); };
    size_t i = at + 2;  // after SOC
    while (i + 4 <= file.size() && file[i] == 0xFF && file[i + 1] != kSot) i += 2 + u16(i + 2);
    while (i + 12 <= file.size() && file[i] == 0xFF && file[i + 1] == kSot) {
        const size_t part = u32(i + 6);
        for (size_t m = i + 2 + u16(i + 2); m + 4 <= file.size() && file[m] == 0xFF;
             m += 2 + u16(m + 2)) {
            if (file[m + 1] == kSod) break;
            if (file[m + 1] == kCod || file[m + 1] == kCoc) return true;
        }
        if (part < 14) break;  // the last tile-part runs to the end, or the length is damaged
        i += part;
    }
    return false;
}

// The components that a codestream's colour transform joins.
constexpr int kTransformedComponents = 3;

// Tiles of 64 × 64 pixels are the smallest that encoders make for pictures of any size.
constexpr uint64_t kPixelsPerTileAtLeast = 64 * 64;
constexpr uint64_t kTilesAlwaysAllowed = 1024;

// Three colour components count as YCbCr when the file says so, and also when it says
// nothing (a bare codestream) but samples the second and third more coarsely than the first:
// subsampled chroma is what YCbCr pictures have, and other readers take them so too.
}  // namespace

bool is_ycc(const Decoder& decoder) {
    if (decoder.channel_count() < 3) return false;
    const opj_image_t& image = *decoder.image;
    if (image.color_space == OPJ_CLRSPC_SYCC) return true;
    if (image.color_space != OPJ_CLRSPC_UNKNOWN && image.color_space != OPJ_CLRSPC_UNSPECIFIED)
        return false;
    const opj_image_comp_t &c0 = decoder.comp(0), &c1 = decoder.comp(1), &c2 = decoder.comp(2);
    return c1.dx > c0.dx || c1.dy > c0.dy || c2.dx > c0.dx || c2.dy > c0.dy;
}

std::unique_ptr<Decoder> open_decoder(std::span<const uint8_t> file, uint64_t min_width,
                                      uint64_t min_height, uint64_t max_pixels, std::string* error,
                                      uint32_t most_levels) {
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
        out->tiling = {info->tx0, info->ty0, std::max<int64_t>(info->tdx, 1),
                       std::max<int64_t>(info->tdy, 1)};
        out->colour_transform = info->m_default_tile_info.mct != 0;
        out->tiles_recode = tile_parts_set_coding(file, codestream_start(file));
        for (uint32_t c = 0; c < info->nbcomps; ++c)
            out->filters.push_back(info->m_default_tile_info.tccp_info &&
                                           info->m_default_tile_info.tccp_info[c].qmfbid == 1
                                       ? WaveletFilter::Reversible5x3
                                       : WaveletFilter::Irreversible9x7);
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
        while (out->reduction + 1 < resolutions && out->reduction < std::min(16u, most_levels) &&
               fits(out->reduction + 1))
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

GridAxis grid_axis(const Decoder& decoded, uint32_t reduction, bool horizontal) {
    const opj_image_t& image = *decoded.image;
    const int64_t scale = int64_t{1} << reduction;
    const auto origin = static_cast<uint64_t>(horizontal ? image.x0 : image.y0);
    const auto end = static_cast<uint64_t>(horizontal ? image.x1 : image.y1);
    // Positions in half units of the reference grid. A full-size sample j of a component
    // spaced d covers [j·d, (j+1)·d); a sample k of a lower level is the low-pass centred on
    // full-size sample k·2^r, so it stands for the 2^r samples around that one, half of them
    // before it: [(k·2^r + ½ - 2^r/2)·d, (k·2^r + ½ + 2^r/2)·d). (At the full size, r = 0,
    // both are the same.)
    struct Axis {
        int64_t spacing, first, count, scale;
        int64_t lower_edge(int64_t k) const {
            return spacing * (2 * scale * (first + k) + 1 - scale);
        }
    };
    auto axis = [&](int channel) {
        const opj_image_comp_t& comp = decoded.comp(channel);
        const auto d = static_cast<uint64_t>(horizontal ? comp.dx : comp.dy);
        const auto s = static_cast<uint64_t>(scale);
        const auto first = static_cast<int64_t>(ceil_div(ceil_div(origin, d), s));
        const auto last = static_cast<int64_t>(ceil_div(ceil_div(end, d), s));
        return Axis{static_cast<int64_t>(d), first, last - first, scale};
    };
    // The pixels are the samples of the finest component; their edges cut to the picture.
    GridAxis out;
    for (int c = 1; c < decoded.channel_count(); ++c)
        if (axis(c).spacing < axis(out.finest).spacing) out.finest = c;
    const Axis pixels = axis(out.finest);
    out.edges.push_back(2 * static_cast<int64_t>(origin));
    for (int64_t k = 1; k < pixels.count; ++k)
        out.edges.push_back(
            std::clamp(pixels.lower_edge(k), out.edges.back(), 2 * static_cast<int64_t>(end)));
    out.edges.push_back(2 * static_cast<int64_t>(end));
    // Per channel and pixel: the sample whose area holds the pixel's centre.
    for (int c = 0; c < decoded.channel_count(); ++c) {
        const Axis a = axis(c);
        out.first.push_back(a.first);
        std::vector<int>& samples = out.sample.emplace_back();
        for (size_t i = 0; i + 1 < out.edges.size(); ++i) {
            const int64_t centre = (out.edges[i] + out.edges[i + 1]) / 2;
            const int64_t k = (centre - a.lower_edge(0)) / (2 * a.scale * a.spacing);
            samples.push_back(static_cast<int>(std::clamp<int64_t>(k, 0, a.count - 1)));
        }
    }
    return out;
}

GridPicture to_grid(const Decoder& decoded, ClampedValues* clamped) {
    const GridAxis ax = grid_axis(decoded, decoded.reduction, true);
    const GridAxis ay = grid_axis(decoded, decoded.reduction, false);
    GridPicture out;
    out.edges_x = ax.edges;
    out.edges_y = ay.edges;
    out.first_x = ax.first[static_cast<size_t>(ax.finest)];
    out.first_y = ay.first[static_cast<size_t>(ay.finest)];
    const int width = static_cast<int>(out.edges_x.size() - 1);
    const int height = static_cast<int>(out.edges_y.size() - 1);
    // The samples as decoded: a decode of an area holds no more than the area's.
    auto within = [&](std::vector<std::vector<int>> table, bool horizontal) {
        for (size_t c = 0; c < table.size(); ++c) {
            const opj_image_comp_t& comp = decoded.comp(static_cast<int>(c));
            const int count = static_cast<int>(horizontal ? comp.w : comp.h);
            for (int& k : table[c]) k = std::min(k, count - 1);
        }
        return table;
    };
    const auto xi = within(ax.sample, true), yi = within(ay.sample, false);
    if (clamped) {
        clamped->high.assign(static_cast<size_t>(width) * height * 3, 0);
        clamped->low.assign(clamped->high.size(), 0);
    }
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
        const size_t row_start = static_cast<size_t>(y) * width * 3;
        if (clamped)
            mark_clamped(rows, ycc, width, &clamped->high[row_start], &clamped->low[row_start]);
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
            if (clamped) {
                const uint8_t* row = dst - static_cast<size_t>(width) * 3;
                for (int i = 0; i < width * 3; ++i) {
                    if (row[i] == 255) clamped->high[row_start + static_cast<size_t>(i)] = 255;
                    if (row[i] == 0) clamped->low[row_start + static_cast<size_t>(i)] = 255;
                }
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
