#include "tools/icons/icon_file.h"

namespace icon_file {
namespace {

constexpr int kLargest = 256;
constexpr std::size_t kDirectoryHeader = 6, kDirectoryEntry = 16, kBitmapHeader = 40;
constexpr std::uint16_t kIconType = 1, kPlanes = 1, kBitsPerPixel = 32;
// A pixel this transparent is left out by the mask, for readers that ignore the alpha.
constexpr std::uint8_t kClearBelow = 128;

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// One image: BITMAPINFOHEADER (its height counts the colour rows and the mask's), the BGRA
// rows bottom up, then the AND mask, one bit a pixel, rows padded to 32 bits.
std::vector<std::uint8_t> image(const platform::RgbaPicture& p) {
    const int size = p.width;
    const std::size_t mask_row = static_cast<std::size_t>((size + 31) / 32) * 4;
    std::vector<std::uint8_t> out;
    put32(out, kBitmapHeader);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, kPlanes);
    put16(out, kBitsPerPixel);
    for (int field = 0; field < 6; ++field) put32(out, 0);  // uncompressed, no palette
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* rgba = &p.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            out.insert(out.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
        }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(mask_row, 0);
        for (int x = 0; x < size; ++x)
            if (p.rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] < kClearBelow)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> encode_icon(std::span<const platform::RgbaPicture> sizes) {
    std::vector<std::vector<std::uint8_t>> images;
    for (const platform::RgbaPicture& p : sizes) {
        if (p.width != p.height || p.width < 1 || p.width > kLargest ||
            p.rgba.size() != static_cast<std::size_t>(p.width) * p.height * 4)
            return {};
        images.push_back(image(p));
    }
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, kIconType);
    put16(out, static_cast<std::uint32_t>(images.size()));
    std::size_t offset = kDirectoryHeader + kDirectoryEntry * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = sizes[i].width;
        // 256 is written as 0, the byte's only way to say it.
        out.push_back(static_cast<std::uint8_t>(size % kLargest));
        out.push_back(static_cast<std::uint8_t>(size % kLargest));
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(out, kPlanes);
        put16(out, kBitsPerPixel);
        put32(out, static_cast<std::uint32_t>(images[i].size()));
        put32(out, static_cast<std::uint32_t>(offset));
        offset += images[i].size();
    }
    for (const auto& bytes : images) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace icon_file
