// Pictures of 0x00RRGGBB pixels as PNG files: written as 8-bit RGB, read from any PNG (grey,
// palette, 16 bits, alpha), colours kept exactly and alpha dropped, so that a picture written
// and read back is the same picture.
//
// Pictures with alpha (icons, menu pictures) as 8-bit RGBA: decoded from memory or read from a
// file, from any PNG as well, and written as RGBA or as grey with alpha.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "shared/picture/rgb_picture.h"

namespace platform {

// False when the file cannot be written.
bool write_png(const std::string& path, int width, int height, const std::uint32_t* pixels);

// nullopt when the file cannot be read or is no PNG; `error` then says why.
std::optional<picture::RgbPicture> read_png(const std::string& path, std::string* error = nullptr);

// Four bytes per pixel: red, green, blue and alpha (255 opaque), not premultiplied, row after
// row from the top, no padding.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Any PNG held in memory as 8-bit RGBA: palette and grey become RGB, 16-bit samples keep their
// high byte, a transparent colour (tRNS) becomes alpha, a picture without alpha is opaque.
// nullopt when the bytes are no PNG or a damaged one; `error` then says which.
std::optional<RgbaPicture> decode_png_rgba(std::span<const std::uint8_t> png,
                                           std::string* error = nullptr);

// The same from a file; `error` also says when the file cannot be opened.
std::optional<RgbaPicture> read_png_rgba(const std::string& path, std::string* error = nullptr);

// How write_png_rgba stores a picture.
struct PngRgbaLayout {
    // One grey sample and alpha per pixel, the grey taken from the red sample: for pictures
    // whose red, green and blue are equal. Otherwise red, green, blue and alpha.
    bool grey = false;
    // An sRGB chunk, so that viewers that manage colour take the samples as sRGB.
    bool srgb = false;
};

// 8-bit samples, not interlaced. False when the file cannot be written.
bool write_png_rgba(const std::string& path, const RgbaPicture& picture,
                    const PngRgbaLayout& layout = {});

}  // namespace platform
