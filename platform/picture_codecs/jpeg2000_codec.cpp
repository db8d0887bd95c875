#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/picture_codecs/picture_codecs.h"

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

// One component's sample at picture position (x, y), widened or narrowed to 8 bits.
int sample(const opj_image_comp_t& c, int x, int y, int width, int height) {
    const size_t cx = static_cast<size_t>(x) * c.w / width;
    const size_t cy = static_cast<size_t>(y) * c.h / height;
    int v = c.data[cy * c.w + cx];
    if (c.sgnd) v += 1 << (c.prec - 1);
    if (c.prec > 8)
        v >>= c.prec - 8;
    else if (c.prec < 8)
        v = v * 255 / ((1 << c.prec) - 1);
    return std::clamp(v, 0, 255);
}

uint8_t clamp8(double v) {
    return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

std::optional<DecodedPicture> fail(std::string* error, std::string why) {
    if (error) *error = why.empty() ? "not a readable JPEG 2000 file" : std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<DecodedPicture> decode_jpeg2000(std::span<const uint8_t> file,
                                              const DecodeRequest& request, std::string* error) {
    const bool jp2 = file.size() >= sizeof kJp2Signature &&
                     std::memcmp(file.data(), kJp2Signature, sizeof kJp2Signature) == 0;
    std::string message;
    Codec codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    MemoryStream memory{file};
    Stream stream = make_stream(memory, true);
    if (!codec || !stream) return fail(error, "out of memory");
    opj_set_error_handler(codec.get(), keep_first_error, &message);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_info_handler(codec.get(), quiet, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) return fail(error, message);
    // Missing data is an error, not a picture with blurred or empty parts.
    opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);
    opj_codec_set_threads(codec.get(), worker_threads());

    opj_image_t* raw_image = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw_image)) return fail(error, message);
    Image image(raw_image);
    const uint64_t full_w = image->x1 - image->x0, full_h = image->y1 - image->y0;
    if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0)
        return fail(error, "empty picture");
    if (full_w * full_h > request.max_pixels) return fail(error, "picture too large");

    // Drop resolution levels while the picture stays large enough.
    uint32_t levels = 0;
    if (opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get())) {
        uint32_t resolutions = 33;
        if (info->m_default_tile_info.tccp_info)
            for (uint32_t c = 0; c < info->nbcomps; ++c)
                resolutions =
                    std::min(resolutions, info->m_default_tile_info.tccp_info[c].numresolutions);
        opj_destroy_cstr_info(&info);
        while (levels + 1 < resolutions && levels < 16 &&
               ((full_w + (1ull << (levels + 1)) - 1) >> (levels + 1)) >=
                   static_cast<uint64_t>(request.min_width) &&
               ((full_h + (1ull << (levels + 1)) - 1) >> (levels + 1)) >=
                   static_cast<uint64_t>(request.min_height))
            ++levels;
    }
    if (levels > 0 && !opj_set_decoded_resolution_factor(codec.get(), levels))
        return fail(error, message);

    if (!opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return fail(error, message);

    const opj_image_comp_t& first = image->comps[0];
    const int comps = static_cast<int>(std::min<uint32_t>(image->numcomps, 3));
    for (int c = 0; c < comps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.prec == 0 || comp.prec > 31)
            return fail(error, "incomplete picture data");
    }
    if (first.w == 0 || first.h == 0) return fail(error, "empty picture");

    DecodedPicture out;
    out.width = static_cast<int>(first.w);
    out.height = static_cast<int>(first.h);
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    const bool ycc = comps == 3 && image->color_space == OPJ_CLRSPC_SYCC;
    uint8_t* dst = out.rgb.data();
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x, dst += 3) {
            if (comps < 3) {
                dst[0] = dst[1] = dst[2] =
                    static_cast<uint8_t>(sample(first, x, y, out.width, out.height));
                continue;
            }
            const int a = sample(image->comps[0], x, y, out.width, out.height);
            const int b = sample(image->comps[1], x, y, out.width, out.height);
            const int c = sample(image->comps[2], x, y, out.width, out.height);
            if (ycc) {
                dst[0] = clamp8(a + 1.402 * (c - 128));
                dst[1] = clamp8(a - 0.344136 * (b - 128) - 0.714136 * (c - 128));
                dst[2] = clamp8(a + 1.772 * (b - 128));
            } else {
                dst[0] = static_cast<uint8_t>(a);
                dst[1] = static_cast<uint8_t>(b);
                dst[2] = static_cast<uint8_t>(c);
            }
        }
    }
    return out;
}

std::vector<uint8_t> encode_jpeg2000(const DecodedPicture& picture, Jpeg2000Container container,
                                     float compression_ratio) {
    opj_image_cmptparm_t parts[3];
    std::memset(parts, 0, sizeof parts);
    for (auto& p : parts) {
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(picture.width);
        p.h = static_cast<OPJ_UINT32>(picture.height);
        p.prec = 8;
        p.sgnd = 0;
    }
    Image image(opj_image_create(3, parts, OPJ_CLRSPC_SRGB));
    if (!image) return {};
    image->x0 = image->y0 = 0;
    image->x1 = static_cast<OPJ_UINT32>(picture.width);
    image->y1 = static_cast<OPJ_UINT32>(picture.height);
    const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
    for (int c = 0; c < 3; ++c)
        for (size_t i = 0; i < pixels; ++i) image->comps[c].data[i] = picture.rgb[i * 3 + c];

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = compression_ratio;
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = compression_ratio > 0 ? 1 : 0;
    parameters.tcp_mct = 1;
    // Small pictures cannot hold the default number of resolution levels.
    int smaller_side = std::min(picture.width, picture.height);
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
