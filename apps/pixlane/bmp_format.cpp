#include "apps/pixlane/bmp_format.h"

#include <algorithm>
#include <array>
#include <bit>

namespace pixlane {
namespace {

constexpr uint32_t kRgb = 0;        // uncompressed
constexpr uint32_t kRle8 = 1;       // run-length coded, 8 bits per pixel
constexpr uint32_t kRle4 = 2;       // run-length coded, 4 bits per pixel
constexpr uint32_t kBitFields = 3;  // uncompressed with colour masks

uint32_t u16(std::span<const uint8_t> b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
uint32_t u32(std::span<const uint8_t> b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One colour part described by a bit mask, widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        bits = std::popcount(m >> shift);
    }
    uint8_t operator()(uint32_t pixel) const {
        if (bits == 0) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
        const uint32_t max = (1u << bits) - 1;
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

std::optional<RgbImage> fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

using Palette = std::vector<std::array<uint8_t, 3>>;

// Run-length coded pixel data (RLE8 or RLE4), always bottom-up. Codes, two bytes each:
// a count n > 0 and a value: n pixels of that index (RLE4: the value's two nibbles taking
// turns); 0 0: end of line; 0 1: end of the picture; 0 2 dx dy: move right and up; 0 n
// (n >= 3): n indices follow as they are, padded to an even number of bytes. Pixels that no
// code reaches keep colour 0 of the table. A run or move past the picture's edge, or a code
// cut short, makes the file broken; data that ends between two codes ends the picture as an
// end mark would.
const char* decode_rle(std::span<const uint8_t> data, int bpp, const Palette& palette,
                       RgbImage& out) {
    const int64_t width = out.width, height = out.height;
    int64_t x = 0, y = 0;  // y counts rows from the bottom
    auto put = [&](uint32_t index) -> bool {
        if (x >= width || y >= height) return false;
        // An index beyond the table is read as black, as in uncompressed files.
        static constexpr std::array<uint8_t, 3> kBlack{};
        std::copy_n(index < palette.size() ? palette[index].data() : kBlack.data(), 3,
                    out.pixel(static_cast<int>(x), static_cast<int>(height - 1 - y)));
        ++x;
        return true;
    };
    auto nibble = [](uint8_t byte, int64_t i) -> uint32_t {
        return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    };
    size_t at = 0;
    while (at + 2 <= data.size()) {
        const uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int64_t i = 0; i < count; ++i)
                if (!put(bpp == 8 ? value : nibble(value, i))) return "broken run-length data";
            continue;
        }
        if (value == 0) {  // end of line
            x = 0, ++y;
        } else if (value == 1) {  // end of the picture
            return nullptr;
        } else if (value == 2) {  // move
            if (at + 2 > data.size()) return "broken run-length data";
            x += data[at], y += data[at + 1];
            at += 2;
            if (x > width || y > height) return "broken run-length data";
        } else {  // indices as they are
            const size_t bytes = bpp == 8 ? value : (value + 1) / 2;
            if (at + bytes > data.size()) return "broken run-length data";
            for (int64_t i = 0; i < value; ++i)
                if (!put(bpp == 8 ? data[at + i] : nibble(data[at + i / 2], i)))
                    return "broken run-length data";
            at = std::min(at + bytes + bytes % 2, data.size());  // the last pad may be missing
        }
    }
    return at == data.size() ? nullptr : "broken run-length data";
}

}  // namespace

std::optional<RgbImage> read_bmp(std::span<const uint8_t> b, std::string* error,
                                 uint64_t max_pixels) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return fail(error, "not a BMP file");
    const uint32_t pixel_offset = u32(b, 10);
    const uint32_t header_size = u32(b, 14);
    const bool os2 = header_size == 12;
    if (!os2 && header_size < 40) return fail(error, "unknown BMP header");
    if (b.size() < 14 + static_cast<size_t>(header_size)) return fail(error, "truncated header");

    int64_t width, height;
    uint32_t bpp, compression = kRgb, colours_used = 0;
    if (os2) {
        width = u16(b, 18);
        height = static_cast<int16_t>(u16(b, 20));
        bpp = u16(b, 24);
    } else {
        width = static_cast<int32_t>(u32(b, 18));
        height = static_cast<int32_t>(u32(b, 22));
        bpp = u16(b, 28);
        compression = u32(b, 30);
        colours_used = u32(b, 46);
    }
    const bool top_down = height < 0;
    if (top_down) height = -height;
    if (width <= 0 || height <= 0) return fail(error, "empty picture");
    if (static_cast<uint64_t>(width) * height > max_pixels) return fail(error, "picture too large");

    std::array<Channel, 3> channels;  // red, green, blue for 16 and 32 bits
    if (compression == kBitFields && (bpp == 16 || bpp == 32)) {
        // The masks follow a 40-byte header, or sit inside the larger ones.
        if (b.size() < 14 + 40 + 12) return fail(error, "truncated header");
        channels = {Channel(u32(b, 54)), Channel(u32(b, 58)), Channel(u32(b, 62))};
    } else if (compression == kRle8 || compression == kRle4) {
        if (bpp != (compression == kRle8 ? 8u : 4u) || top_down)
            return fail(error, "broken run-length data");
    } else if (compression != kRgb) {
        return fail(error, "compressed BMP files are not supported");
    } else if (bpp == 16) {
        channels = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F)};
    } else if (bpp == 32) {
        channels = {Channel(0xFF0000), Channel(0x00FF00), Channel(0x0000FF)};
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail(error, "unsupported bits per pixel");

    // Colour table: after the header (and the masks of a 40-byte bit-field header).
    Palette palette;
    if (bpp <= 8) {
        const size_t entry = os2 ? 3 : 4;
        size_t count = colours_used == 0 ? size_t{1} << bpp : colours_used;
        count = std::min(count, size_t{1} << bpp);
        const size_t at = 14 + header_size;
        if (at + count * entry > b.size()) return fail(error, "truncated colour table");
        for (size_t i = 0; i < count; ++i) {
            const size_t p = at + i * entry;
            palette.push_back({b[p + 2], b[p + 1], b[p]});
        }
    }

    if (compression == kRle8 || compression == kRle4) {
        if (pixel_offset > b.size()) return fail(error, "truncated pixel data");
        RgbImage out(static_cast<int>(width), static_cast<int>(height));
        const std::array<uint8_t, 3> background =
            palette.empty() ? std::array<uint8_t, 3>{} : palette[0];
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) std::copy_n(background.data(), 3, out.pixel(x, y));
        if (const char* why =
                decode_rle(b.subspan(pixel_offset), static_cast<int>(bpp), palette, out))
            return fail(error, why);
        return out;
    }

    const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
    if (pixel_offset > b.size() ||
        (b.size() - pixel_offset) / stride < static_cast<uint64_t>(height))
        return fail(error, "truncated pixel data");

    RgbImage out(static_cast<int>(width), static_cast<int>(height));
    for (int y = 0; y < out.height; ++y) {
        const int file_row = top_down ? y : out.height - 1 - y;
        const uint8_t* row = b.data() + pixel_offset + stride * file_row;
        uint8_t* dst = out.pixel(0, y);
        for (int x = 0; x < out.width; ++x, dst += 3) {
            switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    const uint32_t bit = static_cast<uint32_t>(x) * bpp;
                    const uint32_t index =
                        (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                    // An index beyond the table is read as black.
                    if (index < palette.size()) std::copy_n(palette[index].data(), 3, dst);
                    break;
                }
                case 16:
                case 32: {
                    const uint8_t* p = row + static_cast<size_t>(x) * (bpp / 8);
                    uint32_t v = p[0] | p[1] << 8;
                    if (bpp == 32) v |= p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
                    dst[0] = channels[0](v);
                    dst[1] = channels[1](v);
                    dst[2] = channels[2](v);
                    break;
                }
                case 24:
                    dst[0] = row[x * 3 + 2];
                    dst[1] = row[x * 3 + 1];
                    dst[2] = row[x * 3];
                    break;
            }
        }
    }
    return out;
}

std::vector<uint8_t> write_bmp(const RgbImage& picture) {
    const uint32_t stride = (picture.width * 3 + 3) / 4 * 4;
    const uint32_t data_size = stride * picture.height;
    std::vector<uint8_t> out;
    out.reserve(54 + data_size);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + data_size);
    put32(out, 0);   // reserved
    put32(out, 54);  // pixel data offset
    put32(out, 40);  // header size
    put32(out, picture.width);
    put32(out, picture.height);  // positive: bottom-up
    put16(out, 1);               // planes
    put16(out, 24);
    put32(out, kRgb);
    put32(out, data_size);
    put32(out, 2835);  // 72 dots per inch
    put32(out, 2835);
    put32(out, 0);  // colours used
    put32(out, 0);  // important colours
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* p = picture.pixel(0, y);
        for (int x = 0; x < picture.width; ++x, p += 3) {
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
        out.resize(out.size() + stride - picture.width * 3, 0);
    }
    return out;
}

}  // namespace pixlane
