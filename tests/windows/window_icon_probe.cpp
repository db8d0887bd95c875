// A probe that a test places in a program's process, where the program's windows can be asked
// for their icons: Windows hands an icon only to its own process (and Wine answers WM_GETICON
// from another process not at all). The test hooks the message retrieval of the window's
// thread with probe_hook (the system loads this library into the program for it) and posts the
// probe's message to the window; the hook writes the window's two icons, drawn, to the report
// file of icon_pixels.h.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/windows/icon_pixels.h"

namespace {

void write_icon(std::ofstream& out, HWND window, WPARAM which, int size) {
    const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
    const std::int32_t written_size = icon ? size : 0;
    out.write(reinterpret_cast<const char*>(&written_size), sizeof written_size);
    if (!icon) return;
    const windows_test::IconPixels pixels = windows_test::icon_pixels(icon, size);
    out.write(reinterpret_cast<const char*>(pixels.data()),
              static_cast<std::streamsize>(pixels.size() * sizeof pixels[0]));
}

void report(HWND window) {
    const std::wstring file = windows_test::icon_report_file(GetCurrentProcessId());
    const std::wstring partial = file + L".part";
    {
        std::ofstream out(std::filesystem::path(partial), std::ios::binary | std::ios::trunc);
        write_icon(out, window, ICON_BIG, GetSystemMetrics(SM_CXICON));
        write_icon(out, window, ICON_SMALL, GetSystemMetrics(SM_CXSMICON));
    }
    // Whole or not at all, for the test that waits for it.
    MoveFileExW(partial.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK probe_hook(int code, WPARAM w, LPARAM l) {
    static const UINT probe = RegisterWindowMessageW(windows_test::kIconProbeMessage);
    const auto* message = reinterpret_cast<const MSG*>(l);
    if (code == HC_ACTION && w == PM_REMOVE && message->message == probe) report(message->hwnd);
    return CallNextHookEx(nullptr, code, w, l);
}
