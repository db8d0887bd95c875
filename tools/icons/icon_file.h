// A Windows icon file (.ico) of several sizes of one picture, for the Windows installer's
// Start-menu entries and the programs' icon resources. Each size is stored as a 32-bit
// DIB with its alpha and the AND mask made from it, which every Windows version
// and the resource compiler read.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/picture_codecs/png_file.h"

namespace icon_file {

// The file's bytes, one image per picture (square, 1 to 256 pixels wide), in the given order.
// Empty when a picture is not square or too large.
std::vector<std::uint8_t> encode_icon(std::span<const platform::RgbaPicture> sizes);

}  // namespace icon_file
