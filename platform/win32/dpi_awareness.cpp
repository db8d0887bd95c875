#include "platform/win32/dpi_awareness.h"

namespace platform {
namespace {

using SetThreadContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
using DpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// user32 is loaded in every process with windows; its calls of newer systems may be missing.
// Looked up at each use, not kept in a function's static: the guard of such a static goes
// through the threads runtime, whose static copy in a module takes a thread-local slot at
// every load that no unload gives back.
template <class Fn>
Fn user32_call(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                  : nullptr;
}

}  // namespace

bool make_thread_per_monitor_dpi_aware() {
    const auto set = user32_call<SetThreadContextFn>("SetThreadDpiAwarenessContext");
    if (!set) return false;
    // V2 (Windows 10 1703 on) also scales the caption and border; V1 where it is refused.
    return set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) != nullptr ||
           set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE) != nullptr;
}

UINT window_dpi(HWND window) {
    const auto dpi_for = user32_call<DpiForWindowFn>("GetDpiForWindow");
    const UINT dpi = dpi_for ? dpi_for(window) : 0;
    return dpi ? dpi : kDefaultDpi;
}

RECT outer_for_inner(int inner_width, int inner_height, DWORD style, DWORD ex_style, UINT dpi,
                     bool with_menu) {
    const auto adjust = user32_call<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    RECT outer{0, 0, inner_width, inner_height};
    const BOOL menu = with_menu ? TRUE : FALSE;
    if (!adjust || !adjust(&outer, style, menu, ex_style, dpi))
        AdjustWindowRectEx(&outer, style, menu, ex_style);
    return outer;
}

}  // namespace platform
