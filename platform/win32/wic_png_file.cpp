// PNG reading through the Windows Imaging Component, behind the same header as libpng on
// Linux: pictures as RGB and as 8-bit RGBA, and pictures over white with their exact cell
// means. The levels over white are worked out here from the samples at the file's own
// precision: 16-bit files are read in the decoder's own 16-bit format, every other kind as
// 8-bit RGBA (palette entries
// and 1- to 8-bit grey scale to 8 bits exactly, and a level is the same fraction of white at
// either scale), so the means are those of the formula in png_file.h. The writers are not
// built on Windows: nothing there writes PNG files.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/os/regular_file.h"
#include "platform/picture_codecs/png_file.h"
#include "platform/picture_codecs/png_levels.h"
#include "platform/win32/wic_imaging.h"

namespace platform {
namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr UINT kRgbChannels = 3;
constexpr UINT kBgraBytes = 4;
constexpr std::uint32_t kFull8 = 0xFF;
constexpr std::uint32_t kFull16 = 0xFFFF;
// Far beyond any board's or icon's picture, as on Linux.
constexpr UINT kMaxSide = 16384;
constexpr std::size_t kMaxPngFileBytes = std::size_t{256} << 20;
// Pictures to be averaged may be long strips, as on Linux.
constexpr UINT kMaxOverWhiteSide = 1'000'000;

// The texts of the Linux service.
constexpr char kCannotOpen[] = "cannot be opened";
constexpr char kNoPng[] = "is no PNG file";
constexpr char kDamaged[] = "is damaged";
constexpr char kTooLarge[] = "is too large";
constexpr char kTooManyPixels[] = "picture too large";
constexpr char kNotPng[] = "not a PNG file";
constexpr char kDamagedPng[] = "damaged PNG";

void set_error(std::string* error, const std::string& why) {
    if (error) *error = why;
}

bool has_signature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kSignature &&
           std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

// The formats whose samples have 16 bits, read as the decoder gives them (converters between
// 16-bit formats are not on every system): where each sample lies in a pixel, in 16-bit
// units, red, green, blue, alpha (-1: none, opaque).
struct WideFormat {
    const GUID* format;
    int samples;
    int at[4];
};
const WideFormat kWideFormats[] = {
    {&GUID_WICPixelFormat16bppGray, 1, {0, 0, 0, -1}},
    {&GUID_WICPixelFormat48bppRGB, 3, {0, 1, 2, -1}},
    {&GUID_WICPixelFormat48bppBGR, 3, {2, 1, 0, -1}},
    {&GUID_WICPixelFormat64bppRGBA, 4, {0, 1, 2, 3}},
    {&GUID_WICPixelFormat64bppBGRA, 4, {2, 1, 0, 3}},
};

const WideFormat* wide_format(const WICPixelFormatGUID& format) {
    for (const WideFormat& wide : kWideFormats)
        if (IsEqualGUID(*wide.format, format)) return &wide;
    return nullptr;
}

// A pixel's red, green, blue and alpha at the precision read.
struct Sample {
    std::uint32_t rgba[4];
};

// Reads the PNG's rows as red, green, blue and alpha, each sample out of `full` (255 or
// 65535): `begin` gets the size and `full` first, then `row` each row from the top, four
// samples a pixel. False with the reason (a Linux text) in `error`.
bool read_rows(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels, UINT max_side,
               const char* not_png, const char* damaged, std::string* error,
               const std::function<void(int width, int height, std::uint32_t full)>& begin,
               const std::function<void(const std::uint32_t* rgba)>& row) {
    if (!has_signature(bytes)) {
        set_error(error, not_png);
        return false;
    }
    WicSession session;
    if (!session.factory()) {
        set_error(error, session.error());
        return false;
    }
    WicFrame frame;
    HRESULT hr = open_wic_frame(session.factory(), GUID_ContainerFormatPng, bytes, frame);
    if (FAILED(hr)) {
        set_error(error, std::string(damaged) + " (" + hresult_text(hr) + ")");
        return false;
    }
    if (std::uint64_t{frame.width} * frame.height > max_pixels || frame.width > max_side ||
        frame.height > max_side) {
        set_error(error, kTooManyPixels);
        return false;
    }
    const WideFormat* wide = wide_format(frame.format);
    const std::uint32_t full = wide ? kFull16 : kFull8;
    begin(static_cast<int>(frame.width), static_cast<int>(frame.height), full);
    std::vector<std::uint32_t> samples(std::size_t{frame.width} * 4);
    const auto wide_row = [&](const std::uint8_t* p) {
        // 16 bits a sample, the low byte first.
        for (std::size_t x = 0; x < frame.width; ++x, p += 2 * wide->samples)
            for (int c = 0; c < 4; ++c) {
                const int at = wide->at[c];
                samples[4 * x + c] =
                    at < 0 ? kFull16 : std::uint32_t{p[2 * at]} | std::uint32_t{p[2 * at + 1]} << 8;
            }
        row(samples.data());
    };
    const auto narrow_row = [&](const std::uint8_t* p) {
        for (std::size_t x = 0; x < frame.width; ++x, p += kBgraBytes) {
            samples[4 * x] = p[2];
            samples[4 * x + 1] = p[1];
            samples[4 * x + 2] = p[0];
            samples[4 * x + 3] = p[3];
        }
        row(samples.data());
    };
    hr = wide ? read_wic_rows(session.factory(), frame.frame.get(), frame.width, frame.height,
                              frame.format, 2 * static_cast<UINT>(wide->samples), wide_row)
              : read_wic_rows(session.factory(), frame.frame.get(), frame.width, frame.height,
                              GUID_WICPixelFormat32bppBGRA, kBgraBytes, narrow_row);
    if (FAILED(hr)) {
        set_error(error, std::string(damaged) + " (" + hresult_text(hr) + ")");
        return false;
    }
    return true;
}

// Any PNG as 8-bit RGBA (16-bit samples keep their high byte, as on Linux).
std::optional<RgbaPicture> decode_rgba(std::span<const std::uint8_t> bytes, std::string* error) {
    RgbaPicture picture;
    std::size_t at = 0;
    int shift = 0;
    constexpr int kHighByte = 8;
    const bool ok = read_rows(
        bytes, UINT64_MAX, kMaxSide, kNoPng, kDamaged, error,
        [&](int width, int height, std::uint32_t full) {
            picture.width = width;
            picture.height = height;
            picture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
            shift = full == kFull16 ? kHighByte : 0;
        },
        [&](const std::uint32_t* rgba) {
            const std::size_t n = static_cast<std::size_t>(picture.width) * 4;
            for (std::size_t i = 0; i < n; ++i)
                picture.rgba[at + i] = static_cast<std::uint8_t>(rgba[i] >> shift);
            at += n;
        });
    if (!ok) return std::nullopt;
    return picture;
}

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

// The levels over white of every pixel, into `out`.
bool decode_over_white(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels,
                       std::string* error, LevelRows& out) {
    std::vector<std::uint32_t> levels;
    std::uint32_t full = kFull8;
    int width = 0;
    return read_rows(
        bytes, std::min(max_pixels, kMaxOverWhitePixels), kMaxOverWhiteSide, kNotPng, kDamagedPng,
        error,
        [&](int w, int h, std::uint32_t f) {
            width = w;
            full = f;
            levels.resize(static_cast<std::size_t>(w) * kRgbChannels);
            out.start(w, h, f * f);
        },
        [&](const std::uint32_t* rgba) {
            for (int x = 0; x < width; ++x, rgba += 4) {
                const std::uint32_t alpha = rgba[3];
                const std::uint32_t under = full * (full - alpha);  // the white that shows through
                for (UINT c = 0; c < kRgbChannels; ++c)
                    levels[kRgbChannels * x + c] = rgba[c] * alpha + under;
            }
            out.add_row(levels.data());
        });
}

}  // namespace

std::optional<picture::RgbPicture> read_png(const std::string& path, std::string* error) {
    const std::optional<std::vector<std::uint8_t>> file = read_whole(path, error);
    if (!file) return std::nullopt;
    const std::optional<RgbaPicture> rgba = decode_rgba(*file, error);
    if (!rgba) return std::nullopt;
    picture::RgbPicture picture{rgba->width, rgba->height, {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint8_t* p = &rgba->rgba[4 * i];
        picture.pixels[i] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    return picture;
}

std::optional<RgbaPicture> decode_png_rgba(std::span<const std::uint8_t> png, std::string* error) {
    return decode_rgba(png, error);
}

std::optional<RgbaPicture> read_png_rgba(const std::string& path, std::string* error) {
    const std::optional<std::vector<std::uint8_t>> file = read_whole(path, error);
    if (!file) return std::nullopt;
    return decode_rgba(*file, error);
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

}  // namespace platform
