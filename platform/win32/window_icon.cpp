// The program's icon on Windows: the icon resource named after the program in its own .exe,
// loaded at the system's two icon sizes and put on every tool window the program opens from
// then on (its own windows; message boxes keep the system's look).
#include "platform/window/window_icon.h"

#include <atomic>
#include <string>

#include "platform/win32/program_icon.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace {

// Set once, read by any thread that opens a window.
std::atomic<HICON> big_icon{nullptr}, small_icon{nullptr};

HICON load_icon(const std::wstring& name, int width_metric, int height_metric) {
    // Shared: the system keeps it for the process's life, as the program's icon should stay.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), name.c_str(), IMAGE_ICON,
                                         GetSystemMetrics(width_metric),
                                         GetSystemMetrics(height_metric), LR_SHARED));
}

}  // namespace

int use_program_icon(std::string_view program) {
    const std::wstring name = widen(std::string(program));
    const HICON big = load_icon(name, SM_CXICON, SM_CYICON);
    const HICON small = load_icon(name, SM_CXSMICON, SM_CYSMICON);
    big_icon = big;
    small_icon = small;
    return (big ? 1 : 0) + (small ? 1 : 0);
}

ProgramIcons program_icons() {
    return {big_icon.load(), small_icon.load()};
}

void put_program_icons(HWND window) {
    const ProgramIcons icons = program_icons();
    if (icons.big) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.big));
    if (icons.small)
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.small));
}

}  // namespace platform
