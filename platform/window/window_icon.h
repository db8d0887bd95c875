// A program's own icon on its windows: the picture of its desktop entry (assets/icons), so the
// window manager's task bar and title bar show what the desktop's menu shows.
#pragma once

#include <string_view>

namespace platform {

// Makes all sizes of the program's icon the icon of every window the program shows from now
// on (FLTK's windows; on Windows the tool windows, from the icon resource of the program's
// .exe). Returns the number of sizes set (0 when the program has no icon).
int use_program_icon(std::string_view program);

}  // namespace platform
