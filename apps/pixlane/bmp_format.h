// BMP pictures: our own reader for uncompressed files and the writer of the editor's saves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apps/pixlane/bw_picture.h"

namespace pixlane {

// Pictures larger than this many pixels are refused by every loader.
inline constexpr uint64_t kMaxPicturePixels = 100'000'000;

// Reads a BMP file: 1, 4 and 8 bits per pixel with a colour table, 16, 24 and 32 bits
// (16 and 32 also with bit-field masks); top-down and bottom-up rows; the Windows and the old
// OS/2 header; run-length coded 8- and 4-bit files (RLE8, RLE4). Other compressions, broken
// run-length data, truncated and oversized (over `max_pixels`) files give nothing and say why
// in `error`.
std::optional<RgbImage> read_bmp(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                 uint64_t max_pixels = kMaxPicturePixels);

// A 24-bit uncompressed bottom-up BMP file of the picture.
std::vector<uint8_t> write_bmp(const RgbImage& picture);

}  // namespace pixlane
