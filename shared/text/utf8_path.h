// Paths cross the family's portable interfaces as UTF-8 text. A std::filesystem::path made from
// a plain string reads it in the ANSI code page on Windows, which loses every letter outside
// that page; these two conversions keep every letter on both platforms.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace text {

inline std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace text
