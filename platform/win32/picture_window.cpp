// The picture window on Windows: a top-level window with a native menu bar and the picture
// drawn into its client area with GDI, served by the thread that made it.
//
// The window is made when the object is, hidden, so a picture or a menu command given before
// show() is kept. Like the board window, the thread is per-monitor DPI aware
// (dpi_awareness.h): the picture's pixels are the screen's, never stretched by the system at
// 125 % or 150 %, and only the frame and the menu bar follow the monitor's DPI.
#include "platform/window/picture_window.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/dpi_awareness.h"
#include "platform/win32/program_icon.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_class.h"

namespace platform {
namespace {

constexpr wchar_t kClassName[] = L"VantrelPictureWindow";
// A close box and a minimize button, no sizing border and no maximize button: the window
// keeps the picture's size.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = 0;
// Menu items' identifiers are their command's index from here on, clear of the system's
// own small identifiers (IDOK, IDCANCEL).
constexpr UINT kFirstItemId = 100;

// A menu text for the system: "&" would mark the next letter as the item's access key.
std::wstring menu_text(const std::string& cp1252) {
    std::wstring out;
    for (const wchar_t c : widen(cp1252)) {
        if (c == L'&') out += L'&';
        out += c;
    }
    return out;
}

// What the system holds as a menu text, as the user reads it (UTF-8).
std::string shown_text(HMENU menu, UINT position) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    if (!GetMenuItemInfoW(menu, position, TRUE, &info)) return {};
    std::wstring text(info.cch + 1, L'\0');
    info.dwTypeData = text.data();
    info.cch = static_cast<UINT>(text.size());
    if (!GetMenuItemInfoW(menu, position, TRUE, &info)) return {};
    text.resize(info.cch);
    std::wstring plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;  // "&&" is one "&", "&x" is x
        plain += text[i];
    }
    return narrow_path(plain);
}

}  // namespace

struct PictureWindow::Impl {
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void paint(HDC dc);
    // Corrects the outer size by what the frame and the menu bar really take, should the
    // inner area differ (a menu bar that needed two rows, say).
    void keep_inner_size();

    int width = 0, height = 0;  // the display's, the client area's size
    std::vector<MenuCommand> commands;
    std::function<void(int)> on_command;
    WindowClass window_class{kClassName, procedure};
    HWND window = nullptr;
    HMENU bar = nullptr;
    bool shown = false;
    bool closed = false;
    // The picture as GDI takes it: 32 bits a pixel, blue, green, red, rows from the top.
    std::vector<DWORD> pixels;
    int picture_width = 0, picture_height = 0;
};

LRESULT CALLBACK PictureWindow::Impl::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Impl*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window = window;
    }
    auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, w, l);
    return self->handle(message, w, l);
}

LRESULT PictureWindow::Impl::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND: {
            // A menu item (its notification code is 0); nothing else sends commands here.
            if (HIWORD(w) != 0 || l != 0) break;
            const size_t index = LOWORD(w) - kFirstItemId;
            if (LOWORD(w) >= kFirstItemId && index < commands.size() && on_command)
                on_command(commands[index].id);
            return 0;
        }
        case WM_DPICHANGED: {
            // Onto a monitor of another scale: the suggested place, and a frame for the new
            // DPI around the same inner size, so the picture is not stretched.
            const auto* suggested = reinterpret_cast<const RECT*>(l);
            const RECT outer = outer_for_inner(width, height, kStyle, kExStyle, LOWORD(w), true);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, outer.right - outer.left,
                         outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
            keep_inner_size();
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the paint covers every pixel
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            paint(dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_DESTROY:
            closed = true;
            return 0;
        case WM_NCDESTROY: {
            HWND gone = window;
            SetWindowLongPtrW(gone, GWLP_USERDATA, 0);
            window = nullptr;
            bar = nullptr;  // destroyed with its window
            return DefWindowProcW(gone, message, w, l);
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, w, l);
}

void PictureWindow::Impl::paint(HDC dc) {
    RECT inner{};
    GetClientRect(window, &inner);
    const int shown_width = std::min<int>(picture_width, inner.right);
    const int shown_height = std::min<int>(picture_height, inner.bottom);
    // White where the picture does not reach: right of it, then below it.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    const RECT right{shown_width, 0, inner.right, inner.bottom};
    const RECT below{0, shown_height, shown_width, inner.bottom};
    FillRect(dc, &right, white);
    FillRect(dc, &below, white);
    DeleteObject(white);
    if (shown_width <= 0 || shown_height <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture_width;
    info.bmiHeader.biHeight = -picture_height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(shown_width), static_cast<DWORD>(shown_height),
                      0, 0, 0, static_cast<UINT>(picture_height), pixels.data(), &info,
                      DIB_RGB_COLORS);
}

void PictureWindow::Impl::keep_inner_size() {
    RECT inner{}, outer{};
    if (!GetClientRect(window, &inner) || !GetWindowRect(window, &outer)) return;
    if (inner.right == width && inner.bottom == height) return;
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + width - inner.right,
                 outer.bottom - outer.top + height - inner.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

PictureWindow::PictureWindow(const std::string& title, int picture_width, int picture_height,
                             const std::vector<MenuCommand>& commands,
                             std::function<void(int)> on_command)
    : impl_(std::make_unique<Impl>()) {
    Impl& self = *impl_;
    self.width = std::max(picture_width, 1);
    self.height = std::max(picture_height, 1);
    self.commands = commands;
    self.on_command = std::move(on_command);

    // The bar's menus in the order of their first command, each with its items in order.
    self.bar = CreateMenu();
    std::vector<std::pair<std::string, HMENU>> menus;
    for (size_t i = 0; i < commands.size(); ++i) {
        const MenuCommand& c = commands[i];
        auto found = std::find_if(menus.begin(), menus.end(),
                                  [&](const auto& m) { return m.first == c.menu; });
        if (found == menus.end()) {
            HMENU popup = CreatePopupMenu();
            AppendMenuW(self.bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup),
                        menu_text(c.menu).c_str());
            menus.emplace_back(c.menu, popup);
            found = menus.end() - 1;
        }
        AppendMenuW(found->second, MF_STRING, kFirstItemId + i, menu_text(c.item).c_str());
    }

    make_thread_per_monitor_dpi_aware();
    const RECT outer =
        outer_for_inner(self.width, self.height, kStyle, kExStyle, kDefaultDpi, true);
    CreateWindowExW(kExStyle, kClassName, widen(title).c_str(), kStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                    self.bar, self.window_class.instance(), &self);
    if (!self.window) {
        DestroyMenu(self.bar);
        self.bar = nullptr;
        return;
    }
    put_program_icons(self.window);
}

PictureWindow::~PictureWindow() {
    if (impl_->window) DestroyWindow(impl_->window);
}

void PictureWindow::show() {
    Impl& self = *impl_;
    if (!self.window) return;
    // The frame for the DPI of the monitor the window is on, around the same inner size.
    const RECT outer =
        outer_for_inner(self.width, self.height, kStyle, kExStyle, window_dpi(self.window), true);
    SetWindowPos(self.window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    self.keep_inner_size();
    // Centred on the work area of the primary monitor (the task bar left out).
    RECT frame{};
    GetWindowRect(self.window, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT area{};
    if (GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor))
        area = monitor.rcWork;
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int frame_width = frame.right - frame.left, frame_height = frame.bottom - frame.top;
    SetWindowPos(self.window, nullptr, area.left + (area.right - area.left - frame_width) / 2,
                 area.top + (area.bottom - area.top - frame_height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(self.window, SW_SHOWNORMAL);
    UpdateWindow(self.window);
    self.shown = true;
}

void PictureWindow::show_picture(int width, int height, const std::vector<uint8_t>& rgb) {
    Impl& self = *impl_;
    const size_t count = static_cast<size_t>(std::max(width, 0)) * std::max(height, 0);
    if (rgb.size() < count * 3) return;
    self.pixels.resize(count);
    for (size_t i = 0; i < count; ++i)
        self.pixels[i] = (DWORD{rgb[i * 3]} << 16) | (DWORD{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    self.picture_width = width;
    self.picture_height = height;
    if (!self.window) return;
    InvalidateRect(self.window, nullptr, FALSE);
    // Drawn now, not at the next turn of the loop: a picture loaded from a menu item is on
    // the screen when the item has run.
    UpdateWindow(self.window);
}

void PictureWindow::run() {
    Impl& self = *impl_;
    MSG message;
    while (self.window && !self.closed) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // A WM_QUIT ends this loop and stays for the loops outside it.
        if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
        if (got <= 0) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool PictureWindow::choose(const std::string& menu, const std::string& item) {
    Impl& self = *impl_;
    for (size_t i = 0; i < self.commands.size(); ++i) {
        if (self.commands[i].menu != menu || self.commands[i].item != item) continue;
        // Through the window, as a click on the item reaches it.
        if (self.window)
            SendMessageW(self.window, WM_COMMAND, MAKEWPARAM(kFirstItemId + i, 0), 0);
        else if (self.on_command)
            self.on_command(self.commands[i].id);
        return true;
    }
    return false;
}

std::vector<std::string> PictureWindow::menu_paths() const {
    // Read back from the menu bar itself: what the user sees.
    std::vector<std::string> paths;
    HMENU bar = impl_->bar;
    if (!bar) return paths;
    const int menus = GetMenuItemCount(bar);
    for (int m = 0; m < menus; ++m) {
        HMENU popup = GetSubMenu(bar, m);
        if (!popup) continue;
        const std::string menu = shown_text(bar, static_cast<UINT>(m));
        const int items = GetMenuItemCount(popup);
        for (int i = 0; i < items; ++i)
            paths.push_back(menu + "/" + shown_text(popup, static_cast<UINT>(i)));
    }
    return paths;
}

std::uintptr_t PictureWindow::native_window() const {
    return impl_->shown && impl_->window ? reinterpret_cast<std::uintptr_t>(impl_->window) : 0;
}

}  // namespace platform
