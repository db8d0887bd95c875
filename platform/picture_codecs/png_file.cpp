#include "platform/picture_codecs/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>

#include "platform/os/regular_file.h"
#include "platform/picture_codecs/png_levels.h"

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

// libpng's errors become the decode's reason rather than lines on standard error: a program
// reports a file that failed in its own words. Warnings (about chunks that do not change the
// pixels) are dropped.
void on_png_error(png_structp png, png_const_charp message) {
    if (auto* reason = static_cast<std::string*>(png_get_error_ptr(png))) *reason = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// One read of a PNG stream held in memory: libpng's structures, released at the end.
class ReadSession {
  public:
    explicit ReadSession(std::span<const std::uint8_t> bytes) : source_{bytes} {
        png_ =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, &reason_, on_png_error, on_png_warning);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        if (info_) png_set_read_fn(png_, &source_, read_from_memory);
    }
    ~ReadSession() {
        png_destroy_read_struct(png_ ? &png_ : nullptr, info_ ? &info_ : nullptr, nullptr);
    }
    ReadSession(const ReadSession&) = delete;
    ReadSession& operator=(const ReadSession&) = delete;

    bool ready() const { return info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }
    // What libpng said when it failed.
    const std::string& reason() const { return reason_; }

  private:
    MemorySource source_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::string reason_;
};

bool has_signature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kSignatureSize && png_sig_cmp(bytes.data(), 0, kSignatureSize) == 0;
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
    if (!has_signature(bytes)) {
        set_error(error, kNoPng);
        return std::nullopt;
    }
    ReadSession session(bytes);
    Samples samples;
    if (!session.ready() || !run_decoder(session.png(), session.info(), channels, samples)) {
        set_error(error, kDamaged);
        return std::nullopt;
    }
    samples.rows.clear();
    return samples;
}

// What decoding over white keeps across libpng's longjmp: everything it allocates.
struct OverWhite {
    std::uint64_t max_pixels = 0;
    bool too_large = false;
    std::vector<png_byte> samples;  // one row; the whole picture when interlaced
    std::vector<png_bytep> rows;
    std::vector<std::uint32_t> levels;  // one row's
};

constexpr int kBitsPerByte = 8;
constexpr int kWideDepth = 16;
// Pictures to be averaged may be long strips: their sides are limited only as libpng limits
// them by default, their size by the caller's pixel count and by kMaxOverWhitePixels.
constexpr png_uint_32 kMaxOverWhiteSide = 1'000'000;

std::uint32_t sample_at(const png_byte* p, int depth) {
    return depth == kWideDepth ? static_cast<std::uint32_t>(p[0]) << kBitsPerByte | p[1] : p[0];
}

// libpng's part of decoding over white; false when it failed (a longjmp back here, as for
// run_decoder, or a picture over the limit: then `state.too_large`).
bool run_over_white(png_structp png, png_infop info, OverWhite& state, LevelRows& out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxOverWhiteSide, kMaxOverWhiteSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (pixels > state.max_pixels || pixels > kMaxOverWhitePixels) {
        state.too_large = true;
        return false;
    }
    png_set_expand(png);  // palette and low-bit grey to 8 bits, tRNS to alpha; 16 bits stay
    png_set_gray_to_rgb(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const int depth = png_get_bit_depth(png, info);
    const std::size_t sample_bytes = static_cast<std::size_t>(depth) / kBitsPerByte;
    const std::size_t pixel_bytes = sample_bytes * static_cast<std::size_t>(channels);
    const std::size_t row_bytes = pixel_bytes * width;
    if ((channels != kRgbChannels && channels != kRgbaChannels) ||
        (depth != kBitsPerByte && depth != kWideDepth) || png_get_rowbytes(png, info) != row_bytes)
        png_error(png, "unexpected row layout");

    // m = 2^d - 1 is full white and full opacity; a level is s·a + m·(m - a) of m².
    const std::uint32_t full = (std::uint32_t{1} << depth) - 1;
    out.start(static_cast<int>(width), static_cast<int>(height), full * full);
    state.levels.resize(static_cast<std::size_t>(width) * kRgbChannels);
    const auto add_row = [&state, &out, channels, depth, sample_bytes, pixel_bytes, width,
                          full](const png_byte* row) {
        for (png_uint_32 x = 0; x < width; ++x) {
            const png_byte* pixel = row + pixel_bytes * x;
            const std::uint32_t alpha = channels == kRgbaChannels
                                            ? sample_at(pixel + kRgbChannels * sample_bytes, depth)
                                            : full;
            const std::uint32_t under = full * (full - alpha);  // the white that shows through
            for (int c = 0; c < kRgbChannels; ++c)
                state.levels[kRgbChannels * x + c] =
                    sample_at(pixel + c * sample_bytes, depth) * alpha + under;
        }
        out.add_row(state.levels.data());
    };
    if (passes > 1) {
        // Each pass adds pixels to every row: the rows are complete after the last one.
        state.samples.resize(row_bytes * height);
        state.rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = &state.samples[row_bytes * y];
        png_read_image(png, state.rows.data());
        for (png_uint_32 y = 0; y < height; ++y) add_row(state.rows[y]);
    } else {
        state.samples.resize(row_bytes);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, state.samples.data(), nullptr);
            add_row(state.samples.data());
        }
    }
    png_read_end(png, nullptr);
    return true;
}

constexpr char kTooManyPixels[] = "picture too large";
constexpr char kNotPng[] = "not a PNG file";
constexpr char kDamagedPng[] = "damaged PNG";

bool decode_over_white(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels,
                       std::string* error, LevelRows& out) {
    if (!has_signature(bytes)) {
        set_error(error, kNotPng);
        return false;
    }
    ReadSession session(bytes);
    OverWhite state;
    state.max_pixels = max_pixels;
    if (session.ready() && run_over_white(session.png(), session.info(), state, out)) return true;
    if (error)
        *error = state.too_large            ? kTooManyPixels
                 : session.reason().empty() ? kDamagedPng
                                            : std::string(kDamagedPng) + ": " + session.reason();
    return false;
}

// The rows to write, 8-bit samples, `channels` to a pixel.
struct Rows {
    int width = 0;
    int height = 0;
    int colour_type = 0;
    bool srgb = false;
    const png_byte* bytes = nullptr;
};

void append_to(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flush_nothing(png_structp) {}

// libpng's part of writing into `out`; false when it failed (a longjmp back here, as for
// decoding).
bool run_encoder(png_structp png, png_infop info, const Rows& rows,
                 std::vector<std::uint8_t>& out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &out, append_to, flush_nothing);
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

// The PNG stream of the rows; empty when libpng failed.
std::vector<std::uint8_t> encode(const Rows& rows) {
    std::vector<std::uint8_t> out;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && run_encoder(png, info, rows, out);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!ok) out.clear();
    return out;
}

bool encode(const std::string& path, const Rows& rows) {
    const std::vector<std::uint8_t> bytes = encode(rows);
    if (bytes.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The rows of an RGBA picture in a layout; grey and alpha are made in `grey_alpha`.
Rows rgba_rows(const RgbaPicture& picture, const PngRgbaLayout& layout,
               std::vector<png_byte>& grey_alpha) {
    if (!layout.grey)
        return {picture.width, picture.height, PNG_COLOR_TYPE_RGBA, layout.srgb,
                picture.rgba.data()};
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    grey_alpha.resize(pixels * kGreyAlphaChannels);
    for (std::size_t i = 0; i < pixels; ++i) {
        grey_alpha[kGreyAlphaChannels * i] = picture.rgba[kRgbaChannels * i];
        grey_alpha[kGreyAlphaChannels * i + 1] = picture.rgba[kRgbaChannels * i + 3];
    }
    return {picture.width, picture.height, PNG_COLOR_TYPE_GRAY_ALPHA, layout.srgb,
            grey_alpha.data()};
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

bool is_png(std::span<const std::uint8_t> bytes) {
    return has_signature(bytes);
}

std::optional<AreaMeans> png_area_means(std::span<const std::uint8_t> png, int width, int height,
                                        std::uint64_t max_pixels, std::string* error) {
    return png_area_means(
        png,
        [width, height](int, int) {
            return std::pair{width, height};
        },
        max_pixels, error);
}

std::optional<AreaMeans> png_area_means(std::span<const std::uint8_t> png, const PngCells& cells,
                                        std::uint64_t max_pixels, std::string* error) {
    CellSums sums(cells);
    if (!decode_over_white(png, max_pixels, error, sums)) return std::nullopt;
    return sums.means();
}

std::optional<DecodedPicture> decode_png_over_white(std::span<const std::uint8_t> png,
                                                    std::uint64_t max_pixels, std::string* error) {
    RoundedPicture picture;
    if (!decode_over_white(png, max_pixels, error, picture)) return std::nullopt;
    return picture.take();
}

std::optional<RgbaPicture> read_png_rgba(const std::string& path, std::string* error) {
    const std::optional<std::vector<std::uint8_t>> file = read_whole(path, error);
    if (!file) return std::nullopt;
    return decode_png_rgba(*file, error);
}

bool write_png_rgba(const std::string& path, const RgbaPicture& picture,
                    const PngRgbaLayout& layout) {
    std::vector<png_byte> grey_alpha;
    return encode(path, rgba_rows(picture, layout, grey_alpha));
}

std::vector<std::uint8_t> encode_png_rgba(const RgbaPicture& picture, const PngRgbaLayout& layout) {
    std::vector<png_byte> grey_alpha;
    return encode(rgba_rows(picture, layout, grey_alpha));
}

}  // namespace platform
