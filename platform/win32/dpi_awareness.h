// Displays with scaling (125 %, 150 %): a module cannot choose the host's DPI awareness, so
// the windows it makes are made on a thread set to per-monitor awareness, sized for the DPI
// of the monitor they are on. The calls exist from Windows 10 on and are looked up at run
// time, so the libraries still load where they are missing (and then the system scales).
#pragma once

#include <windows.h>

namespace platform {

constexpr UINT kDefaultDpi = USER_DEFAULT_SCREEN_DPI;  // 100 %

// Makes the calling thread per-monitor DPI aware (V2 where the system has it) for the windows
// it creates from now on. False where the system cannot.
bool make_thread_per_monitor_dpi_aware();

// The window's DPI (GetDpiForWindow), kDefaultDpi where the system does not say.
UINT window_dpi(HWND window);

// The outer rectangle of a window with this style (and a menu bar of one row, with_menu) whose
// inner area has this size at the DPI (AdjustWindowRectExForDpi, else AdjustWindowRectEx at
// the system's DPI).
RECT outer_for_inner(int inner_width, int inner_height, DWORD style, DWORD ex_style, UINT dpi,
                     bool with_menu = false);

}  // namespace platform
