#include "platform/picture_codecs/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/os/regular_file.h"

namespace platform {
namespace {

constexpr std::size_t kSignatureSize = 8;
// Pictures far beyond any board's or icon's are refused before anything is allocated.
constexpr png_uint_32 kMaxSide = 16384;
constexpr png_byte kOpaque = 0xFF;
constexpr int kRgbChannels = 3;
constexpr int kRgbaChannels = 4;
constexpr int kGreyAlphaChannels = 2;

constexpr char kCannotOpen[] = "cannot be opened";
constexpr char kNoPng[] = "is no PNG file";
constexpr char kDamaged[] = "is damaged";
constexpr char kTooLarge[] = "is too large";

void set_error(std::string* error, const char* why) {
    if (error) *error = why;
}

// A PNG file's bytes through the one plain-file reader: a pipe or a device under the name is
// refused rather than waited on. Far beyond any picture the family draws or reads.
constexpr std::size_t kMaxPngFileBytes = std::size_t{256} << 20;

std::optional<std::vector<std::uint8_t>> read_whole(const std::string& path, std::string* error) {
    FileContents file = read_regular_file(path, kMaxPngFileBytes);
    if (file.status == ReadStatus::TooLarge) {
        set_error(error, kTooLarge);
        return std::nullopt;
    }
    if (!file) {
        set_error(error, kCannotOpen);
        return std::nullopt;
    }
    return std::move(file.bytes);
}

// libpng reads the stream from memory through this; running past the end is a damaged PNG.
struct MemorySource {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (count > source->bytes.size() - source->at) png_error(png, "truncated");
    std::memcpy(out, source->bytes.data() + source->at, count);
    source->at += count;
}

// 8-bit samples, `channels` to a pixel, rows from the top.
struct Samples {
    int width = 0;
    int height = 0;
    std::vector<png_byte> bytes;
    std::vector<png_bytep> rows;
};

// libpng's part of decoding. A failure of libpng is a longjmp back into this function, so
// everything that must survive it is the caller's (`out`); false then.
bool run_decoder(png_structp png, png_infop info, int channels, Samples& out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    png_set_expand(png);  // palette and low-bit grey to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (channels == kRgbaChannels)
        png_set_add_alpha(png, kOpaque, PNG_FILLER_AFTER);  // only where there is no alpha
    else
        png_set_strip_alpha(png);
    png_set_interlace_handling(png);  // the passes are merged into the rows
    png_read_update_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    const std::size_t row_bytes = static_cast<std::size_t>(out.width) * channels;
    if (png_get_rowbytes(png, info) != row_bytes) png_error(png, "unexpected row layout");
    out.bytes.resize(row_bytes * out.height);
    out.rows.resize(static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) out.rows[y] = &out.bytes[row_bytes * y];
    png_read_image(png, out.rows.data());
    png_read_end(png, nullptr);
    return true;
}

std::optional<Samples> decode(std::span<const std::uint8_t> bytes, int channels,
                              std::string* error) {
    if (bytes.size() < kSignatureSize || png_sig_cmp(bytes.data(), 0, kSignatureSize) != 0) {
        set_error(error, kNoPng);
        return std::nullopt;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    MemorySource source{bytes};
    Samples samples;
    bool ok = false;
    if (png && info) {
        png_set_read_fn(png, &source, read_from_memory);
        ok = run_decoder(png, info, channels, samples);
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    if (!ok) {
        set_error(error, kDamaged);
        return std::nullopt;
    }
    samples.rows.clear();
    return samples;
}

// The rows to write, 8-bit samples, `channels` to a pixel.
struct Rows {
    int width = 0;
    int height = 0;
    int colour_type = 0;
    bool srgb = false;
    const png_byte* bytes = nullptr;
};

// libpng's part of writing; false when it failed (a longjmp back here, as for decoding).
bool run_encoder(png_structp png, png_infop info, std::FILE* file, const Rows& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width),
                 static_cast<png_uint_32>(rows.height), 8, rows.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (rows.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    for (int y = 0; y < rows.height; ++y) png_write_row(png, rows.bytes + row_bytes * y);
    png_write_end(png, nullptr);
    return true;
}

bool encode(const std::string& path, const Rows& rows) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && run_encoder(png, info, file, rows);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && ok;
}

}  // namespace

bool write_png(const std::string& path, int width, int height, const std::uint32_t* pixels) {
    std::vector<png_byte> bytes(static_cast<std::size_t>(width) * height * kRgbChannels);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        bytes[kRgbChannels * i] = static_cast<png_byte>(pixels[i] >> 16);
        bytes[kRgbChannels * i + 1] = static_cast<png_byte>(pixels[i] >> 8);
        bytes[kRgbChannels * i + 2] = static_cast<png_byte>(pixels[i]);
    }
    return encode(path, {width, height, PNG_COLOR_TYPE_RGB, false, bytes.data()});
}

std::optional<picture::RgbPicture> read_png(const std::string& path, std::string* error) {
    const std::optional<std::vector<std::uint8_t>> file = read_whole(path, error);
    if (!file) return std::nullopt;
    const std::optional<Samples> samples = decode(*file, kRgbChannels, error);
    if (!samples) return std::nullopt;
    picture::RgbPicture picture{samples->width, samples->height, {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const png_byte* p = &samples->bytes[kRgbChannels * i];
        picture.pixels[i] =
            static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
    return picture;
}

std::optional<RgbaPicture> decode_png_rgba(std::span<const std::uint8_t> png, std::string* error) {
    std::optional<Samples> samples = decode(png, kRgbaChannels, error);
    if (!samples) return std::nullopt;
    return RgbaPicture{samples->width, samples->height, std::move(samples->bytes)};
}

std::optional<RgbaPicture> read_png_rgba(const std::string& path, std::string* error) {
    const std::optional<std::vector<std::uint8_t>> file = read_whole(path, error);
    if (!file) return std::nullopt;
    return decode_png_rgba(*file, error);
}

bool write_png_rgba(const std::string& path, const RgbaPicture& picture,
                    const PngRgbaLayout& layout) {
    if (!layout.grey)
        return encode(path, {picture.width, picture.height, PNG_COLOR_TYPE_RGBA, layout.srgb,
                             picture.rgba.data()});
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    std::vector<png_byte> grey_alpha(pixels * kGreyAlphaChannels);
    for (std::size_t i = 0; i < pixels; ++i) {
        grey_alpha[kGreyAlphaChannels * i] = picture.rgba[kRgbaChannels * i];
        grey_alpha[kGreyAlphaChannels * i + 1] = picture.rgba[kRgbaChannels * i + 3];
    }
    return encode(path, {picture.width, picture.height, PNG_COLOR_TYPE_GRAY_ALPHA, layout.srgb,
                         grey_alpha.data()});
}

}  // namespace platform
