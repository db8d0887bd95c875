// Where the IDE's fixed "C:\..." files live, and the path rules the IDE applies to the
// paths it is given. The drive "C:\" is one root folder: $QUILLON_DRIVE_C, else on Windows
// the drive C:\ itself, elsewhere ~/.local/share/quillon. Paths inside the IDE are native
// (folders separated by "/", on Windows by "\").
#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The folder separator of the system's paths.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// The drive root folder, always ending in a separator ("/"; on Windows "\" unless
// $QUILLON_DRIVE_C ends in "/").
std::string drive_root();

// A file below the drive root, for a name given in the system's own form
// ("Programme\PureBasic\Compilers\pbcompiler.exe").
std::string drive_path(std::string_view windows_name);

// A path as the user or a file gives it, made native: "C:\x\y" (any letter case) becomes a
// file below the drive root, ".\name" the name in the current folder, every "\" a "/" (on
// Windows every "/" a "\").
std::string native_path(std::string_view path);

// A path from the preferences file or the user, whose letters are Windows-1252 as every text
// inside the IDE, in the form the platform takes to open or start what it names: native (as
// native_path) with its letters in UTF-8. The drive root is already the platform's and is
// not converted again.
std::string platform_path(std::string_view cp1252_path);

// The directory part: all characters up to and including the last "\" or "/"; empty when
// there is none.
std::string folder_of(std::string_view path);

// Replaces, ignoring case, every ".pbi" that begins within the last five characters by
// `ending`, then in that result every ".pb" that begins within the last four characters.
// So "demo.pb" and "demo.PBI" end in `ending`.
std::string replace_source_ending(std::string_view path, std::string_view ending);

}  // namespace quillon
