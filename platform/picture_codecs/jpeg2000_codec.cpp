#include <openjpeg.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>

#include "platform/picture_codecs/jp2_colour_boxes.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "platform/picture_codecs/sample_depth.h"

namespace platform {
namespace {

constexpr uint8_t kJp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};

// A file in memory as an OpenJPEG stream, for reading or for writing.
struct MemoryStream {
    std::span<const uint8_t> in;
    std::vector<uint8_t>* out = nullptr;
    size_t pos = 0;
};

OPJ_SIZE_T stream_read(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    if (s->pos >= s->in.size()) return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min<size_t>(count, s->in.size() - s->pos);
    std::memcpy(buffer, s->in.data() + s->pos, n);
    s->pos += n;
    return n;
}

OPJ_SIZE_T stream_write(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    if (s->out->size() < s->pos + count) s->out->resize(s->pos + count);
    std::memcpy(s->out->data() + s->pos, buffer, count);
    s->pos += count;
    return count;
}

size_t stream_size(const MemoryStream& s) {
    return s.out ? s.out->size() : s.in.size();
}

OPJ_OFF_T stream_skip(OPJ_OFF_T count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    const auto target = static_cast<OPJ_OFF_T>(s->pos) + count;
    if (target < 0) return -1;
    if (!s->out && static_cast<size_t>(target) > s->in.size()) {
        // Reading past the end: stop there so that the next read reports the end.
        s->pos = s->in.size();
        return count;
    }
    s->pos = static_cast<size_t>(target);
    return count;
}

OPJ_BOOL stream_seek(OPJ_OFF_T target, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    if (target < 0 || (!s->out && static_cast<size_t>(target) > stream_size(*s))) return OPJ_FALSE;
    s->pos = static_cast<size_t>(target);
    return OPJ_TRUE;
}

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecDeleter>;
using Stream = std::unique_ptr<opj_stream_t, StreamDeleter>;
using Image = std::unique_ptr<opj_image_t, ImageDeleter>;

Stream make_stream(MemoryStream& memory, bool input) {
    Stream stream(opj_stream_create(64 * 1024, input ? OPJ_TRUE : OPJ_FALSE));
    if (!stream) return stream;
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    if (input) {
        opj_stream_set_user_data_length(stream.get(), memory.in.size());
        opj_stream_set_read_function(stream.get(), stream_read);
    } else {
        opj_stream_set_write_function(stream.get(), stream_write);
    }
    opj_stream_set_skip_function(stream.get(), stream_skip);
    opj_stream_set_seek_function(stream.get(), stream_seek);
    return stream;
}

void quiet(const char*, void*) {}
void keep_first_error(const char* message, void* user) {
    auto* error = static_cast<std::string*>(user);
    if (error->empty()) {
        *error = message;
        while (!error->empty() && error->back() == '\n') error->pop_back();
    }
}

int worker_threads() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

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

// A picture decoded at some resolution level, its pixels laid on the grid of its finest
// component, with each pixel edge's position on the picture's reference grid (in half
// units, so the edge pixels, which the picture may cut, count by their true size).
struct GridPicture {
    DecodedPicture picture;
    std::vector<int64_t> edges_x, edges_y;
};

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

// Opens `file` dropping the resolution levels that keep every colour component at least
// min_width × min_height samples.
std::unique_ptr<Decoder> open_decoder(std::span<const uint8_t> file, uint64_t min_width,
                                      uint64_t min_height, uint64_t max_pixels,
                                      std::string* error) {
    auto failed = [error](std::string why) -> std::unique_ptr<Decoder> {
        fail(error, std::move(why));
        return nullptr;
    };
    const bool jp2 = file.size() >= sizeof kJp2Signature &&
                     std::memcmp(file.data(), kJp2Signature, sizeof kJp2Signature) == 0;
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

// Decodes the whole picture, or just `area` of it. On a picture of one tile, one decoder may
// decode several areas one after the other (the library keeps what it has read); otherwise
// it decodes once.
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

// The decoded components as one RGB picture on the grid of the finest component, each pixel
// converted on its own (so clamping happens per pixel, as in any full-size decode).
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

}  // namespace

std::optional<DecodedPicture> decode_jpeg2000(std::span<const uint8_t> file,
                                              const DecodeRequest& request, std::string* error) {
    const std::unique_ptr<Decoder> decoder =
        open_decoder(file, static_cast<uint64_t>(request.min_width),
                     static_cast<uint64_t>(request.min_height), request.max_pixels, error);
    if (!decoder || !decode(*decoder, nullptr, error)) return std::nullopt;
    return to_grid(*decoder).picture;
}

namespace {

// The full-size pixel edges along one axis (half units of the reference grid, as in
// to_grid), from the header alone: the samples of the finest component.
std::vector<int64_t> full_size_edges(const Decoder& header, bool horizontal) {
    const opj_image_t& image = *header.image;
    int64_t d = INT64_MAX;
    for (int c = 0; c < header.channel_count(); ++c)
        d = std::min<int64_t>(d, horizontal ? header.comp(c).dx : header.comp(c).dy);
    const auto from = static_cast<int64_t>(horizontal ? image.x0 : image.y0);
    const auto to = static_cast<int64_t>(horizontal ? image.x1 : image.y1);
    std::vector<int64_t> edges{2 * from};
    for (int64_t k = (from + d - 1) / d + 1; k * d < to; ++k) edges.push_back(2 * k * d);
    edges.push_back(2 * to);
    return edges;
}

// Cells to decode again: columns x0 to x1 of rows y0 to y1.
struct CellBlock {
    int x0, x1, y0, y1;
};

// Cells further apart than this, across or down, are decoded as separate parts: the gap
// between them would cost more to decode than starting another part.
constexpr int kLargestGapInPart = 3;

// At most this many full-size pixels in one part (unless one cell is larger): about 50 MB of
// samples. Each part costs a pass over the whole codestream besides its own samples, so a
// picture whose cells are nearly all undecided (a 100-megapixel grey one) needs parts this
// large to stay well inside the decoding child's processor time.
constexpr uint64_t kLargestPart = uint64_t{1} << 22;

// The index range [first, second) of the shares that make up each cell; axis_shares lists
// them cell after cell.
std::vector<std::pair<size_t, size_t>> share_ranges(const std::vector<AxisShare>& shares,
                                                    int cells) {
    std::vector<std::pair<size_t, size_t>> out(static_cast<size_t>(cells),
                                               {shares.size(), shares.size()});
    for (size_t i = shares.size(); i-- > 0;) {
        auto& range = out[static_cast<size_t>(shares[i].cell)];
        if (range.second == shares.size() && range.first == shares.size()) range.second = i + 1;
        range.first = i;
    }
    return out;
}

// The full-size decode of parts of a picture, part after part, so that only one part's
// samples are held at a time.
class PartDecoder {
  public:
    PartDecoder(std::span<const uint8_t> file, uint64_t max_pixels, int width, int height)
        : file_(file), max_pixels_(max_pixels), width_(width), height_(height) {}

    // Opens the file: false when it cannot be decoded at full size.
    bool open() {
        decoder_ = open_decoder(file_, UINT64_MAX, UINT64_MAX, max_pixels_, nullptr);
        if (!decoder_ || decoder_->reduction != 0) return false;
        const opj_image_t& header = *decoder_->image;

        whole_ = {header.x0, header.y0, header.x1, header.y1};
        ex_ = full_size_edges(*decoder_, true);
        ey_ = full_size_edges(*decoder_, false);
        xs_ = axis_shares(ex_, width_);
        ys_ = axis_shares(ey_, height_);
        x_ranges_ = share_ranges(xs_, width_);
        y_ranges_ = share_ranges(ys_, height_);
        // Areas widened to whole samples of every component.
        for (int c = 0; c < decoder_->channel_count(); ++c) {
            step_x_ = std::lcm(step_x_, static_cast<int64_t>(decoder_->comp(c).dx));
            step_y_ = std::lcm(step_y_, static_cast<int64_t>(decoder_->comp(c).dy));
        }
        return true;
    }

    // Replaces the means of the cells in `block` that `picked` names by those of the
    // full-size decode of just the part of the picture that the block covers. False when that
    // part cannot be decoded.
    bool refine(const CellBlock& block, const std::vector<bool>& picked, AreaMeans& out) {
        // A picture of several tiles is opened again for each part.
        if (used_ && !decoder_->single_tile && !open()) return false;
        used_ = true;
        // The source pixels that the cells reach.
        auto reach = [](const std::vector<AxisShare>& shares,
                        const std::vector<std::pair<size_t, size_t>>& ranges, int from, int to) {
            return std::pair{shares[ranges[static_cast<size_t>(from)].first].source,
                             shares[ranges[static_cast<size_t>(to)].second - 1].source};
        };
        const auto [px0, px1] = reach(xs_, x_ranges_, block.x0, block.x1);
        const auto [py0, py1] = reach(ys_, y_ranges_, block.y0, block.y1);
        auto widen = [](int64_t lo, int64_t hi, int64_t step, int64_t from, int64_t to) {
            return std::pair{std::max(from, lo / step * step),
                             std::min(to, (hi + step - 1) / step * step)};
        };
        const auto [ax0, ax1] =
            widen(ex_[static_cast<size_t>(px0)] / 2, (ex_[static_cast<size_t>(px1) + 1] + 1) / 2,
                  step_x_, whole_.x0, whole_.x1);
        const auto [ay0, ay1] =
            widen(ey_[static_cast<size_t>(py0)] / 2, (ey_[static_cast<size_t>(py1) + 1] + 1) / 2,
                  step_y_, whole_.y0, whole_.y1);
        const Area area{ax0, ay0, ax1, ay1};
        if (!decode(*decoder_, &area, nullptr)) return false;
        const GridPicture grid = to_grid(*decoder_);
        // Where the part's pixels lie among the whole picture's.
        const auto first = [](const std::vector<int64_t>& edges, int64_t at) {
            return static_cast<int>(std::upper_bound(edges.begin(), edges.end(), at) -
                                    edges.begin()) -
                   1;
        };
        const int off_x = first(ex_, grid.edges_x.front()),
                  off_y = first(ey_, grid.edges_y.front());
        const int w = grid.picture.width, h = grid.picture.height;
        const double area_units = static_cast<double>(ex_.back() - ex_.front()) *
                                  static_cast<double>(ey_.back() - ey_.front());
        for (int cy = block.y0; cy <= block.y1; ++cy)
            for (int cx = block.x0; cx <= block.x1; ++cx) {
                const size_t i =
                    static_cast<size_t>(cy) * static_cast<size_t>(width_) + static_cast<size_t>(cx);
                if (!picked[i]) continue;
                uint64_t sums[3] = {0, 0, 0};
                const auto [y_first, y_end] = y_ranges_[static_cast<size_t>(cy)];
                const auto [x_first, x_end] = x_ranges_[static_cast<size_t>(cx)];
                for (size_t j = y_first; j < y_end; ++j) {
                    const AxisShare& sy = ys_[j];
                    const int y = sy.source - off_y;
                    if (y < 0 || y >= h) return false;
                    for (size_t k = x_first; k < x_end; ++k) {
                        const AxisShare& sx = xs_[k];
                        const int x = sx.source - off_x;
                        if (x < 0 || x >= w) return false;
                        const uint8_t* p = &grid.picture.rgb[(static_cast<size_t>(y) * w + x) * 3];
                        const auto units =
                            static_cast<uint64_t>(sx.units) * static_cast<uint64_t>(sy.units);
                        for (int ch = 0; ch < 3; ++ch) sums[ch] += p[ch] * units;
                    }
                }
                for (int ch = 0; ch < 3; ++ch) {
                    out.rgb[i * 3 + ch] =
                        static_cast<float>(static_cast<double>(sums[ch]) / area_units);
                    out.bound[i * 3 + ch] = 0;
                }
            }
        return true;
    }

  private:
    std::span<const uint8_t> file_;
    uint64_t max_pixels_;
    int width_, height_;
    std::unique_ptr<Decoder> decoder_;
    bool used_ = false;
    Area whole_{};
    std::vector<int64_t> ex_, ey_;
    std::vector<AxisShare> xs_, ys_;
    std::vector<std::pair<size_t, size_t>> x_ranges_, y_ranges_;
    int64_t step_x_ = 1, step_y_ = 1;
};

}  // namespace

std::optional<AreaMeans> jpeg2000_area_means(std::span<const uint8_t> file, int width, int height,
                                             int samples_per_cell, uint64_t max_pixels,
                                             std::string* error, const CellTest& needs_exact) {
    const uint64_t per_cell = static_cast<uint64_t>(std::max(samples_per_cell, 0));
    const uint64_t wanted_w = per_cell > 0 ? per_cell * static_cast<uint64_t>(width) : UINT64_MAX;
    const uint64_t wanted_h = per_cell > 0 ? per_cell * static_cast<uint64_t>(height) : UINT64_MAX;
    std::unique_ptr<Decoder> decoder = open_decoder(file, wanted_w, wanted_h, max_pixels, error);
    if (!decoder || !decode(*decoder, nullptr, error)) return std::nullopt;
    const uint32_t reduction = decoder->reduction;
    AreaMeans out;
    uint64_t cells_in_part = 1;  // the most cells that one part may hold
    {
        const GridPicture grid = to_grid(*decoder);
        decoder.reset();  // its samples are not needed any more
        out.width = width;
        out.height = height;
        const std::vector<uint64_t> sums =
            area_sums(grid.picture.rgb.data(), grid.edges_x, grid.edges_y, width, height);
        const double area = static_cast<double>(grid.edges_x.back() - grid.edges_x.front()) *
                            static_cast<double>(grid.edges_y.back() - grid.edges_y.front());
        cells_in_part =
            std::max<uint64_t>(1, kLargestPart * 4 * static_cast<uint64_t>(width) *
                                      static_cast<uint64_t>(height) / static_cast<uint64_t>(area));
        out.rgb.resize(sums.size());
        for (size_t i = 0; i < sums.size(); ++i)
            out.rgb[i] = static_cast<float>(static_cast<double>(sums[i]) / area);
    }
    out.bound.assign(out.rgb.size(),
                     reduction == 0 ? 0.0f : jpeg2000_reduction_bound(samples_per_cell));
    if (reduction == 0 || !needs_exact) return out;
    // The cells that need their exact means, in blocks: runs along a row, each joined to a
    // block of the rows just above that it overlaps or nearly does. Each block's part of the
    // picture is then decoded at full size on its own, so memory stays that of one part.
    std::vector<CellBlock> blocks;
    std::vector<bool> picked(out.rgb.size() / 3);
    for (int y = 0; y < height; ++y) {
        const size_t row_start = blocks.size();
        for (int x = 0; x < width; ++x) {
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (!needs_exact(&out.rgb[i * 3], &out.bound[i * 3])) continue;
            picked[i] = true;
            if (blocks.size() > row_start && x - blocks.back().x1 <= kLargestGapInPart &&
                static_cast<uint64_t>(x - blocks.back().x0 + 1) <= cells_in_part)
                blocks.back().x1 = x;
            else
                blocks.push_back({x, x, y, y});
        }
        // Runs of this row that overlap a block of the row above extend that block.
        for (size_t r = row_start; r < blocks.size();) {
            CellBlock& run = blocks[r];
            auto above = std::find_if(
                blocks.begin(), blocks.begin() + static_cast<ptrdiff_t>(row_start),
                [&](const CellBlock& b) {
                    const auto w =
                        static_cast<uint64_t>(std::max(b.x1, run.x1) - std::min(b.x0, run.x0) + 1);
                    const auto h = static_cast<uint64_t>(y - b.y0 + 1);
                    return b.y1 >= y - 1 - kLargestGapInPart &&
                           b.x0 <= run.x1 + kLargestGapInPart &&
                           run.x0 <= b.x1 + kLargestGapInPart && w * h <= cells_in_part;
                });
            if (above == blocks.begin() + static_cast<ptrdiff_t>(row_start)) {
                ++r;
                continue;
            }
            above->x0 = std::min(above->x0, run.x0);
            above->x1 = std::max(above->x1, run.x1);
            above->y1 = y;
            blocks.erase(blocks.begin() + static_cast<ptrdiff_t>(r));
        }
    }
    if (blocks.empty()) return out;
    // Where the decode of a part fails, its cells keep their bounds, and the caller decides.
    PartDecoder parts(file, max_pixels, width, height);
    if (!parts.open()) return out;
    for (const CellBlock& block : blocks)
        if (!parts.refine(block, picked, out)) break;
    return out;
}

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
                for (int y = static_cast<int>(cy) * dy[c];
                     y < std::min(picture.height, static_cast<int>(cy + 1) * dy[c]); ++y)
                    for (int x = static_cast<int>(cx) * dx[c];
                         x < std::min(picture.width, static_cast<int>(cx + 1) * dx[c]);
                         ++x, ++count)
                        sum += value(c, static_cast<size_t>(y) * picture.width + x);
                comp.data[cy * comp.w + cx] =
                    static_cast<OPJ_INT32>(std::clamp(sum / count + 0.5, 0.0, 255.0));
            }
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = compression_ratio;
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = compression_ratio > 0 ? 1 : 0;
    // The colour transform needs equal components and RGB; YCbCr is already decorrelated.
    parameters.tcp_mct = layout.grey || layout.ycc || layout.chroma_dx != layout.luma_dx ||
                                 layout.chroma_dy != layout.luma_dy
                             ? 0
                             : 1;
    // Small pictures cannot hold the default number of resolution levels.
    int smaller_side = INT_MAX;
    for (int c = 0; c < components; ++c)
        smaller_side = std::min({smaller_side, static_cast<int>(image->comps[c].w),
                                 static_cast<int>(image->comps[c].h)});
    if (layout.tile_size > 0) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = parameters.cp_tdy = layout.tile_size;
        smaller_side = std::min(smaller_side, layout.tile_size);
    }
    int resolutions = 1;
    while (resolutions < 6 && (smaller_side >> resolutions) >= 4) ++resolutions;
    parameters.numresolution = resolutions;

    Codec codec(
        opj_create_compress(container == Jpeg2000Container::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    std::vector<uint8_t> out;
    MemoryStream memory{{}, &out};
    Stream stream = make_stream(memory, false);
    if (!codec || !stream) return {};
    opj_set_error_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_info_handler(codec.get(), quiet, nullptr);
    if (!opj_setup_encoder(codec.get(), &parameters, image.get())) return {};
    opj_codec_set_threads(codec.get(), worker_threads());
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
        return {};
    stream.reset();  // flushes what is still buffered
    return out;
}

}  // namespace platform
