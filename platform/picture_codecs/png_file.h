// Pictures of 0x00RRGGBB pixels as PNG files: written as 8-bit RGB, read from any PNG (grey,
// palette, 16 bits, alpha), colours kept exactly and alpha dropped, so that a picture written
// and read back is the same picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shared/picture/rgb_picture.h"

namespace platform {

// The family's one RGB picture; PNG files have no picture type of their own.
using picture::RgbPicture;

// False when the file cannot be written.
bool write_png(const std::string& path, int width, int height, const std::uint32_t* pixels);

// nullopt when the file cannot be read or is no PNG; `error` then says why.
std::optional<RgbPicture> read_png(const std::string& path, std::string* error = nullptr);

}  // namespace platform
