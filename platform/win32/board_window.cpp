// The board window on Windows: a top-level tool window made and served by the display thread.
//
// Host threads never wait for the display thread: the position and size come from the window
// manager's own records (or the size last seen by the display thread), a move is posted to the
// display thread and answered from the asked position until it has happened, and a wake is an
// event the display thread waits on beside its message queue.
//
// While the user drags the border or the caption, DefWindowProc runs the system's own size and
// move loop on the display thread until the mouse button comes up (WM_ENTERSIZEMOVE to
// WM_EXITSIZEMOVE). Inside it a timer looks at the wake event, so the display goes on showing
// pictures at the new size, and an ending thread cancels the loop (WM_CANCELMODE releases the
// capture that holds it; modal loops leave on WM_QUIT) instead of waiting for the user.
//
// The display thread is per-monitor DPI aware (dpi_awareness.h): the system never stretches
// the board's bitmap, which would blur its dots at 125 % or 150 %. The inner area keeps its
// pixel size on every monitor, dots 1:1; only the frame follows the monitor's DPI.
#include "platform/window/board_window.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/win32/dpi_awareness.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_class.h"

namespace platform {
namespace {

constexpr wchar_t kClassName[] = L"VantrelBoardWindow";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;
constexpr UINT kMoveMessage = WM_APP + 1;
constexpr UINT_PTR kSizeLoopTimer = 1;
constexpr UINT kSizeLoopTickMs = 15;  // about one frame of the screen

class Win32BoardWindow final : public BoardWindow {
  public:
    explicit Win32BoardWindow(const WindowPlacement& placement);
    ~Win32BoardWindow() override;

    bool usable() const { return window_ != nullptr && wake_ != nullptr; }

    std::uint64_t id() const override { return reinterpret_cast<std::uintptr_t>(window_); }
    Point outer_position() override;
    Size inner_size() override {
        const std::uint64_t packed = size_.load(std::memory_order_acquire);
        return {static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFF)};
    }
    void move_outer_to(int x, int y) override;
    void wake() override { SetEvent(wake_); }
    bool wait_event() override;
    void put_picture(const std::uint32_t* pixels, int width, int height) override;
    void serve_inner_loops(InnerLoopServer serve) override { serve_ = std::move(serve); }

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void paint(HDC dc, const RECT& area);
    // Inside the size and move loop: serves a wake or a size change as wait_event's caller would.
    void serve_in_size_loop(bool woken);
    // Corrects the outer size by what the frame really takes, should the inner area differ.
    void keep_inner_size(int width, int height);
    bool ensure_bitmap(int width, int height);
    void store_size(int width, int height) {
        size_.store((static_cast<std::uint64_t>(width) << 32) | static_cast<std::uint32_t>(height),
                    std::memory_order_release);
    }

    WindowClass class_{kClassName, procedure};
    HWND window_ = nullptr;
    HANDLE wake_ = nullptr;
    std::atomic<std::uint64_t> size_{0};
    std::mutex move_mutex_;
    std::optional<Point> asked_position_;  // a move not yet carried out

    // Display thread only.
    int known_width_ = 0, known_height_ = 0;
    bool minimised_ = false;
    bool resized_ = false;
    bool in_size_loop_ = false;
    bool leaving_ = false;  // the thread ends: wait_event returns at once
    InnerLoopServer serve_;
    HDC memory_dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr;  // top-down, 0x00RRGGBB, bitmap_width_ per row
    int bitmap_width_ = 0, bitmap_height_ = 0;
    int shown_width_ = 0, shown_height_ = 0;
};

Win32BoardWindow::Win32BoardWindow(const WindowPlacement& placement) {
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);

    const int width = std::max(placement.inner_width, 1),
              height = std::max(placement.inner_height, 1);
    make_thread_per_monitor_dpi_aware();
    RECT outer = outer_for_inner(width, height, kStyle, kExStyle, kDefaultDpi);
    known_width_ = width, known_height_ = height;
    store_size(width, height);
    // Outer corner at the asked position; the inner area at the picture's size.
    window_ = CreateWindowExW(kExStyle, kClassName, widen(placement.title).c_str(), kStyle,
                              placement.x, placement.y, outer.right - outer.left,
                              outer.bottom - outer.top, nullptr, nullptr, class_.instance(), this);
    if (!window_) return;
    // Only now is the monitor known; its DPI sets the frame around the same inner size.
    if (const UINT dpi = window_dpi(window_); dpi != kDefaultDpi) {
        outer = outer_for_inner(width, height, kStyle, kExStyle, dpi);
        SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        keep_inner_size(width, height);
    }
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    RECT inner{};
    if (GetClientRect(window_, &inner) && inner.right > 0 && inner.bottom > 0) {
        known_width_ = inner.right, known_height_ = inner.bottom;
        store_size(inner.right, inner.bottom);
    }
}

Win32BoardWindow::~Win32BoardWindow() {
    // The display thread's end has destroyed the window; only its own thread could.
    if (window_ && IsWindow(window_) &&
        GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId())
        DestroyWindow(window_);
    if (memory_dc_) {
        SelectObject(memory_dc_, old_bitmap_);
        DeleteDC(memory_dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    if (wake_) CloseHandle(wake_);
}

LRESULT CALLBACK Win32BoardWindow::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<Win32BoardWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    auto* self = reinterpret_cast<Win32BoardWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, w, l);
    return self->handle(message, w, l);
}

LRESULT Win32BoardWindow::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_CLOSE:
            return 0;  // the close box changes nothing: only the module ends its window
        case WM_SIZE: {
            if (w == SIZE_MINIMIZED) {
                minimised_ = true;  // nothing to show while minimised
                return 0;
            }
            const int width = LOWORD(l), height = HIWORD(l);
            // Coming back from minimised shows the newest picture, as a size change does.
            if (minimised_ || width != known_width_ || height != known_height_) resized_ = true;
            minimised_ = false;
            known_width_ = width, known_height_ = height;
            store_size(width, height);
            if (in_size_loop_) serve_in_size_loop(false);
            return 0;
        }
        case WM_DPICHANGED: {
            // Onto a monitor of another scale: the suggested place, and a frame for the new
            // DPI around the same inner size, so the dots are not stretched.
            const auto* suggested = reinterpret_cast<const RECT*>(l);
            const RECT outer =
                outer_for_inner(known_width_, known_height_, kStyle, kExStyle, LOWORD(w));
            const int width = known_width_, height = known_height_;
            SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                         outer.right - outer.left, outer.bottom - outer.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            keep_inner_size(width, height);
            return 0;
        }
        case WM_ENTERSIZEMOVE:
            in_size_loop_ = true;
            SetTimer(window_, kSizeLoopTimer, kSizeLoopTickMs, nullptr);
            return 0;
        case WM_EXITSIZEMOVE:
            in_size_loop_ = false;
            KillTimer(window_, kSizeLoopTimer);
            return 0;
        case WM_TIMER:
            if (w != kSizeLoopTimer) break;
            if (in_size_loop_) serve_in_size_loop(WaitForSingleObject(wake_, 0) == WAIT_OBJECT_0);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the paint covers every pixel
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window_, &ps);
            paint(dc, ps.rcPaint);
            EndPaint(window_, &ps);
            return 0;
        }
        case kMoveMessage: {
            std::optional<Point> to;
            {
                std::lock_guard lock(move_mutex_);
                to = asked_position_;
            }
            if (to)
                SetWindowPos(window_, nullptr, to->x, to->y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            std::lock_guard lock(move_mutex_);
            // A later move asked meanwhile has its own message on the way.
            if (asked_position_ && to && asked_position_->x == to->x && asked_position_->y == to->y)
                asked_position_.reset();
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, w, l);
}

void Win32BoardWindow::keep_inner_size(int width, int height) {
    RECT inner{}, outer{};
    if (!GetClientRect(window_, &inner) || !GetWindowRect(window_, &outer)) return;
    if (inner.right == width && inner.bottom == height) return;
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + width - inner.right,
                 outer.bottom - outer.top + height - inner.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32BoardWindow::serve_in_size_loop(bool woken) {
    if (!serve_ || (!woken && !resized_)) return;
    const bool resized = resized_;
    resized_ = false;
    if (serve_(resized)) return;
    leaving_ = true;
    // Losing the capture ends the system's loop; a loop that only leaves on WM_QUIT gets one,
    // which harms nothing on a thread that ends.
    SendMessageW(window_, WM_CANCELMODE, 0, 0);
    PostQuitMessage(0);
}

Point Win32BoardWindow::outer_position() {
    {
        std::lock_guard lock(move_mutex_);
        if (asked_position_) return *asked_position_;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // A minimised window still has the place it comes back to.
    if (IsIconic(window_) && GetWindowPlacement(window_, &placement))
        return {static_cast<int>(placement.rcNormalPosition.left),
                static_cast<int>(placement.rcNormalPosition.top)};
    RECT outer{};
    GetWindowRect(window_, &outer);
    return {static_cast<int>(outer.left), static_cast<int>(outer.top)};
}

void Win32BoardWindow::move_outer_to(int x, int y) {
    {
        std::lock_guard lock(move_mutex_);
        asked_position_ = Point{x, y};
    }
    PostMessageW(window_, kMoveMessage, 0, 0);
}

bool Win32BoardWindow::wait_event() {
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (leaving_) return false;
        if (resized_) {
            resized_ = false;
            return true;
        }
        const DWORD woken =
            MsgWaitForMultipleObjectsEx(1, &wake_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0) return false;
    }
}

bool Win32BoardWindow::ensure_bitmap(int width, int height) {
    if (bitmap_ && bitmap_width_ >= width && bitmap_height_ >= height) return true;
    // Grow only, as the user drags the border back and forth.
    const int w = std::max(width, bitmap_width_), h = std::max(height, bitmap_height_);
    if (!memory_dc_) memory_dc_ = CreateCompatibleDC(nullptr);
    if (!memory_dc_) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down rows, as the pictures come
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0x00RRGGBB in memory order B, G, R, 0
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return false;
    if (bitmap_) {
        SelectObject(memory_dc_, old_bitmap_);
        DeleteObject(bitmap_);
    }
    bitmap_ = bitmap;
    old_bitmap_ = SelectObject(memory_dc_, bitmap_);
    bits_ = static_cast<std::uint32_t*>(bits);
    bitmap_width_ = w, bitmap_height_ = h;
    return true;
}

void Win32BoardWindow::put_picture(const std::uint32_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0 || !ensure_bitmap(width, height)) return;
    GdiFlush();
    for (int y = 0; y < height; ++y)
        std::memcpy(bits_ + static_cast<size_t>(y) * bitmap_width_,
                    pixels + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
    shown_width_ = width, shown_height_ = height;
    // While minimised the picture is only kept; the window paints it when it comes back.
    if (minimised_) return;
    if (HDC dc = GetDC(window_)) {
        RECT inner{};
        GetClientRect(window_, &inner);
        paint(dc, inner);
        ReleaseDC(window_, dc);
    }
}

void Win32BoardWindow::paint(HDC dc, const RECT& area) {
    if (memory_dc_ && shown_width_ > 0)
        BitBlt(dc, 0, 0, shown_width_, shown_height_, memory_dc_, 0, 0, SRCCOPY);
    // Outside the picture (the LED board in a larger window) the window shows black.
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const RECT right{shown_width_, area.top, std::max<LONG>(area.right, shown_width_), area.bottom};
    const RECT below{area.left, shown_height_, std::min<LONG>(area.right, shown_width_),
                     std::max<LONG>(area.bottom, shown_height_)};
    if (right.right > right.left) FillRect(dc, &right, black);
    if (below.right > below.left && below.bottom > below.top) FillRect(dc, &below, black);
}

}  // namespace

std::unique_ptr<BoardWindow> open_board_window(const WindowPlacement& placement) {
    auto window = std::make_unique<Win32BoardWindow>(placement);
    if (!window->usable()) return open_headless_window(placement);
    return window;
}

}  // namespace platform
