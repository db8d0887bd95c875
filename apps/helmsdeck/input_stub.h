// The input stub: a window that belongs with the outside Fennick input library, which it
// only tries to load, telling the user where to get it when the load fails.
#pragma once

#include <string>
#include <string_view>

#include "platform/window/tool_window.h"

namespace helmsdeck {

// The library, relative to the folder it is looked for in.
inline constexpr const char* kLibraryPath = "Vantrel Emulator/Fennick.dll";

// The library below a folder given with its trailing separator; below the current folder when
// the folder is empty.
std::string library_path(std::string_view folder);

// The download site when no other is set (environment variable HELMSDECK_DOWNLOAD_HOST,
// scheme and host, e.g. "https://downloads.example.org").
inline constexpr const char* kDefaultDownloadHost = "https://www.vantrel.example";

// The window with its one slider.
const platform::ToolWindowLayout& stub_window_spec();

// The download site: the setting when it is given, else the default; a trailing "/" is
// dropped so that the paths can follow.
std::string download_host(const char* setting);

// The library's and the program archive's download addresses on that site.
std::string library_address(std::string_view host);
std::string archive_address(std::string_view host);

// The error box's text (Windows-1252).
std::string missing_library_text(std::string_view host);

// Opens the window, tries the library at its path, tells the user when it is missing, and
// unloads it. Returns the program's exit code.
int run_input_stub(platform::ToolWindowToolkit& toolkit, std::string_view host,
                   const std::string& library);

}  // namespace helmsdeck
