// Pictures of 0x00RRGGBB pixels as PNG files: written as 8-bit RGB, read from any PNG (grey,
// palette, 16 bits, alpha), colours kept exactly and alpha dropped, so that a picture written
// and read back is the same picture.
//
// Pictures with alpha (icons, menu pictures) as 8-bit RGBA: decoded from memory or read from a
// file, from any PNG as well, and written as RGBA or as grey with alpha.
//
// Pictures to be reduced to a few cells (the picture editor's 96 × 28), from any PNG with its
// full samples (16 bits stay 16), transparent parts composited over white: the exact area
// means of the cells, taken row by row, or the picture as 8-bit RGB.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/picture_codecs/area_means.h"
#include "platform/picture_codecs/picture_codecs.h"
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

// The same PNG stream in memory; empty when encoding fails.
std::vector<std::uint8_t> encode_png_rgba(const RgbaPicture& picture,
                                          const PngRgbaLayout& layout = {});

// Whether the bytes start with the PNG signature.
bool is_png(std::span<const std::uint8_t> bytes);

// A PNG's pixels over white: a sample s of depth d (palette entries and grey as RGB, 1 to 16
// bits) with alpha a (tRNS or an alpha channel; opaque without) stands for the level
// (s · a + m · (m − a)) / m² · 255 with m = 2^d − 1, unrounded.
//
// The means of `width` × `height` equal cells over the whole picture of such levels, row by
// row, so the picture is never held whole (an interlaced one is: its rows come together only
// in the last pass). Exact: the bounds are 0. Pictures of more than `max_pixels` pixels are
// refused before anything large is allocated; nullopt with the reason in `error` for them
// and for damaged or foreign bytes.
std::optional<AreaMeans> png_area_means(std::span<const std::uint8_t> png, int width, int height,
                                        std::uint64_t max_pixels, std::string* error = nullptr);

// The same with the cells chosen once the picture's size is known (at least 1 × 1 each way):
// `cells` gets the picture's width and height and gives the cells'.
using PngCells = std::function<std::pair<int, int>(int width, int height)>;
std::optional<AreaMeans> png_area_means(std::span<const std::uint8_t> png, const PngCells& cells,
                                        std::uint64_t max_pixels, std::string* error = nullptr);

// The same levels rounded to 8-bit RGB, the whole picture.
std::optional<DecodedPicture> decode_png_over_white(std::span<const std::uint8_t> png,
                                                    std::uint64_t max_pixels,
                                                    std::string* error = nullptr);

}  // namespace platform
