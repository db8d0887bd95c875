// The program's icon as the program's own windows take it on Windows: set by
// platform::use_program_icon from the icon resource that the build carries in the program
// (cmake/ProgramIcon.cmake). A module library has its own copy of this, never set, so the
// boards' windows keep theirs whatever program loads them.
#pragma once

#include <windows.h>

namespace platform {

struct ProgramIcons {
    HICON big = nullptr;    // the title bar's and Alt+Tab's size (SM_CXICON)
    HICON small = nullptr;  // the caption's and the task bar's size (SM_CXSMICON)
};

// Both null while the program has set none.
ProgramIcons program_icons();

// Gives a top-level window the program's icons, if there are any.
void put_program_icons(HWND window);

}  // namespace platform
