// Pictures of 0x00RRGGBB pixels as PNG files: written as 8-bit RGB, read from any PNG (grey,
// palette, 16 bits, alpha), colours kept exactly and alpha dropped, so that a picture written
// and read back is the same picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row from the top
};

// False when the file cannot be written.
bool write_png(const std::string& path, int width, int height, const std::uint32_t* pixels);

// nullopt when the file cannot be read or is no PNG; `error` then says why.
std::optional<RgbPicture> read_png(const std::string& path, std::string* error = nullptr);

}  // namespace platform
