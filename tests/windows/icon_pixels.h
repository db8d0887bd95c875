// An icon's picture as a test compares it: drawn at one size over a colour no icon has, so
// that what is transparent shows as that colour, read back as 0x00RRGGBB pixels. Shared by
// the tests and the probe they place in a program (window_icon_probe.cpp).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace windows_test {

using IconPixels = std::vector<std::uint32_t>;

inline constexpr COLORREF kIconBackground = RGB(255, 0, 255);

inline IconPixels icon_pixels(HICON icon, int size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ before = SelectObject(dc, bitmap);
    const HBRUSH background = CreateSolidBrush(kIconBackground);
    const RECT all{0, 0, size, size};
    FillRect(dc, &all, background);
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    GdiFlush();
    IconPixels pixels(static_cast<size_t>(size) * size);
    std::memcpy(pixels.data(), bits, pixels.size() * sizeof(std::uint32_t));
    for (std::uint32_t& pixel : pixels) pixel &= 0x00FFFFFF;
    DeleteObject(background);
    SelectObject(dc, before);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

// The probe's report of a window's icons: for the big icon, then the small one, the size
// (0 when the window has none) and size × size pixels, in the file named for the process.
inline constexpr wchar_t kIconProbeMessage[] = L"VantrelWindowIconProbe";

inline std::wstring icon_report_file(DWORD process) {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    return std::wstring(folder) + L"vantrel-window-icons-" + std::to_wstring(process) + L".bin";
}

}  // namespace windows_test
