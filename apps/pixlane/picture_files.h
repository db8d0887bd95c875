// Loading and saving the working picture in each of the six file kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apps/pixlane/black_and_white.h"
#include "apps/pixlane/bw_picture.h"
#include "apps/pixlane/file_kinds.h"

namespace pixlane {

// The longest picture file read: the largest picture the decoders take (kMaxPicturePixels at
// four bytes a pixel, uncompressed) fits with room to spare.
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t{1} << 30;

// Writes a plain file (the path in UTF-8), replacing what it held; false when that fails,
// and for a name that is no plain file (a folder, a device, a pipe).
bool write_whole_file(const std::string& path, std::span<const uint8_t> bytes);

// A path as the program gets it (UTF-8, from the window system and the command line) for the
// standard library's file functions, which would read a narrow string in the system's code
// page on Windows.
std::filesystem::path file_system_path(const std::string& path);

// The file's name without its folder, as the system parts a path: on Windows after a
// backslash or a drive's colon too (in C:\a.dir\bild the name is "bild", of no kind).
std::string file_name(const std::string& path);

// Turns a file's content into a picture. BMP and JPEG decode whatever picture kind the
// content holds and fail (with the reason in `error`) when it is none or unreadable. SWR,
// RAW, PBI and ASM never fail; a file that could not be opened counts as empty content.
// `how` turns BMP and JPEG pictures black and white (the editor's rule by default).
std::optional<BwPicture> load_picture(FileKind kind, std::span<const uint8_t> content,
                                      std::string* error = nullptr, const BlackAndWhite& how = {});

// The file content of a save. `label` is the PBI and ASM label (Windows-1252); `ok` turns
// false when the JPEG encoder fails.
std::vector<uint8_t> save_picture(FileKind kind, const BwPicture& picture, std::string_view label,
                                  bool* ok = nullptr);

// The label of a save under `path`: its name without folder up to the first ".", in
// Windows-1252 (paths come as UTF-8 from the window system and the command line).
std::string label_for_save(const std::string& path);

}  // namespace pixlane
