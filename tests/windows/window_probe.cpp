/*
 * Helpers that Windows tests use to wait for, find and read windows. wait_until polls a condition,
 * and the finding and picture checks are built on it. shows and shows_either compare
 * capture_inner's grab of a window's client area against an expected picture, such as the one
 * expected_picture renders by running the same commands through a ModuleFrame on a headless
 * window. LoadedBoard drives a module through call(), expecting "ready" from start and "yes" from
 * ready. Smaller helpers count windows by title, read message box text, test whether a window's
 * thread has ended and turn an inner size into an outer one.
 */
#include "tests/windows/window_probe.h"

#include <gtest/gtest.h>

#include <thread>

#include "modules/frame/module_frame.h"
#include "platform/window/board_window.h"

namespace windows_test {

// Polls every 10 ms. Once the limit has passed, the condition is asked one last time, so a change
// during the final sleep still counts; with a 100 ms limit that is roughly 11 tries.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// init runs in the constructor, so every LoadedBoard has been initialised before start can be
// called.
LoadedBoard::LoadedBoard(const char* name) : m(name) {
    call(m.init);
}

// Fails at once if start answers anything but "ready"; otherwise waits, with wait_until's default
// limit, for ready to answer "yes".
bool LoadedBoard::start(int x, int y) {
    if (call(m.start, x, y) != "ready") return false;
    return wait_until([&] { return call(m.ready) == "yes"; });
}

// The window call answers with the handle as a decimal number; std::stoull throws on an empty or
// non-numeric answer.
HWND LoadedBoard::window() {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(call(m.window))));
}

picture::RgbPicture capture_inner(HWND window) {
    picture::RgbPicture out;
    RECT inner{};
    // An empty picture comes back when the client area is empty or cannot be read, and shows then
    // reports it as a size mismatch.
    if (!GetClientRect(window, &inner) || inner.right <= 0 || inner.bottom <= 0) return out;
    const int width = inner.right, height = inner.bottom;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, so row 0 of bits is the top row, in the same
    // order as out.pixels.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // Makes sure BitBlt has finished writing into bits before they are read below.
    GdiFlush();
    out.create(width, height, 0);
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    // Each 32-bit BI_RGB pixel reads as 0xXXRRGGBB; the mask drops the unused top byte and leaves
    // 0xRRGGBB.
    for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = pixels[i] & 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return out;
}

picture::RgbPicture expected_picture(vantrel::BoardDevice& board,
                                     const std::vector<std::string>& commands, int width,
                                     int height) {
    // The expected picture comes from the real ModuleFrame drawing code on a headless window, not
    // from a separate model of it.
    vantrel::ModuleFrame frame(board, platform::open_headless_window);
    frame.init();
    frame.start(0, 0);
    wait_until([&] { return std::string(frame.ready()) == "yes"; });
    for (const std::string& line : commands) frame.setcommand(line.c_str());
    picture::RgbPicture board_picture =
        frame.picture().read([](const picture::RgbPicture& p) { return p; });
    // A board that does not scale, or a window already the board's size, is copied unscaled. For
    // example, a 128x64 board in a 200x100 window leaves columns 128 to 199 and rows 64 to 99
    // black. Any other case is scaled smoothly to the window's size.
    if (!board.scales_to_window() ||
        (width == board_picture.width && height == board_picture.height)) {
        // Shown as it is, top-left, with black around it.
        picture::RgbPicture out;
        out.create(width, height, 0);
        for (int y = 0; y < std::min(height, board_picture.height); ++y)
            for (int x = 0; x < std::min(width, board_picture.width); ++x)
                out.at(x, y) = board_picture.at(x, y);
        return out;
    }
    picture::RgbPicture scaled;
    scaled.create(width, height, 0);
    vantrel::scale_smooth(board_picture, scaled);
    return scaled;
}

::testing::AssertionResult shows(HWND window, const picture::RgbPicture& expected,
                                 std::chrono::milliseconds limit) {
    picture::RgbPicture seen;
    // The result of wait_until is not used; seen keeps the last capture, and the checks below
    // explain why it failed.
    wait_until(
        [&] {
            seen = capture_inner(window);
            return seen.width == expected.width && seen.height == expected.height &&
                   seen.pixels == expected.pixels;
        },
        limit);
    if (seen.width != expected.width || seen.height != expected.height)
        return ::testing::AssertionFailure()
               << "inner size " << seen.width << "x" << seen.height << ", expected "
               << expected.width << "x" << expected.height;
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < seen.pixels.size(); ++i)
        if (seen.pixels[i] != expected.pixels[i] && differing++ == 0) first = i;
    if (differing == 0) return ::testing::AssertionSuccess();
    char colours[64];
    std::snprintf(colours, sizeof colours, "%06X instead of %06X", seen.pixels[first],
                  expected.pixels[first]);
    return ::testing::AssertionFailure()
           << differing << " pixels differ; the first at (" << first % expected.width << ", "
           << first / expected.width << "): " << colours;
}

::testing::AssertionResult shows_either(HWND window, const picture::RgbPicture& one,
                                        const picture::RgbPicture& other,
                                        std::chrono::milliseconds limit) {
    // Both pictures must have the same size, because each captured pixel is checked against the
    // pixel at the same index in either picture.
    if (one.width != other.width || one.height != other.height)
        return ::testing::AssertionFailure() << "the two pictures differ in size";
    picture::RgbPicture seen;
    size_t neither = 0, first = 0;
    wait_until(
        [&] {
            seen = capture_inner(window);
            if (seen.width != one.width || seen.height != one.height) return false;
            // Reset on each try, so the count and first index describe only the latest capture.
            neither = 0;
            for (size_t i = 0; i < seen.pixels.size(); ++i)
                if (seen.pixels[i] != one.pixels[i] && seen.pixels[i] != other.pixels[i] &&
                    neither++ == 0)
                    first = i;
            return neither == 0;
        },
        limit);
    if (seen.width != one.width || seen.height != one.height)
        return ::testing::AssertionFailure() << "inner size " << seen.width << "x" << seen.height
                                             << ", expected " << one.width << "x" << one.height;
    if (neither == 0) return ::testing::AssertionSuccess();
    char colours[80];
    std::snprintf(colours, sizeof colours, "%06X instead of %06X or %06X", seen.pixels[first],
                  one.pixels[first], other.pixels[first]);
    return ::testing::AssertionFailure()
           << neither << " pixels are in neither picture; the first at (" << first % one.width
           << ", " << first / one.width << "): " << colours;
}

HWND wait_for_window_of(DWORD process, const std::wstring& title_part,
                        std::chrono::milliseconds limit) {
    // part is a reference, which holds only because the search lives within this call.
    struct Search {
        DWORD process;
        const std::wstring& part;
        HWND found = nullptr;
    } search{process, title_part};
    wait_until(
        [&] {
            EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(data);
                    DWORD owner = 0;
                    GetWindowThreadProcessId(window, &owner);
                    // Skips hidden windows and windows of other processes; returning FALSE stops
                    // EnumWindows at the first match.
                    if (owner != s->process || !IsWindowVisible(window) ||
                        title_of(window).find(s->part) == std::wstring::npos)
                        return TRUE;
                    s->found = window;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        limit);
    return search.found;
}

std::wstring title_of(HWND window) {
    wchar_t text[512] = {};
    // InternalGetWindowText reads the stored title without sending WM_GETTEXT, so a busy window of
    // another process cannot block it. Titles longer than 511 characters are cut off.
    const int n = InternalGetWindowText(window, text, 512);
    return std::wstring(text, static_cast<size_t>(n));
}

HWND wait_for_window(const std::wstring& title, std::chrono::milliseconds limit) {
    HWND found = nullptr;
    // Needs an exact title match; returns nullptr if none appears within the limit.
    wait_until([&] { return (found = FindWindowW(nullptr, title.c_str())) != nullptr; }, limit);
    return found;
}

std::wstring box_text(HWND box) {
    // The system's message box gives its text control the identifier 0xFFFF.
    constexpr int kBoxTextControl = 0xFFFF;
    HWND text = GetDlgItem(box, kBoxTextControl);
    if (!text) return {};
    // The extra character makes room for the terminator GetWindowTextW writes; the resize then
    // trims the string to the count actually copied.
    std::wstring shown(static_cast<size_t>(GetWindowTextLengthW(text)) + 1, L'\0');
    shown.resize(
        static_cast<size_t>(GetWindowTextW(text, shown.data(), static_cast<int>(shown.size()))));
    return shown;
}

int windows_titled(const std::wstring& part) {
    struct Search {
        std::wstring part;
        int found = 0;
    } search{part};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            // Only windows of this test's own process are counted, hidden ones included.
            if (process == GetCurrentProcessId() &&
                title_of(window).find(s->part) != std::wstring::npos)
                ++s->found;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HANDLE window_thread(HWND window) {
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    // A zero thread id means the window is gone. The returned handle has only SYNCHRONIZE access,
    // and closing it is left to the caller.
    return thread ? OpenThread(SYNCHRONIZE, FALSE, thread) : nullptr;
}

bool ended(HANDLE thread) {
    // A zero timeout tests without waiting; a thread that is still running gives WAIT_TIMEOUT, so
    // the result is false.
    return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
}

SIZE outer_size_for(HWND window, int inner_width, int inner_height) {
    RECT outer{0, 0, inner_width, inner_height};
    // Uses the window's current style and extended style with no menu bar, so the result is the
    // inner size plus frame and caption.
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    return {outer.right - outer.left, outer.bottom - outer.top};
}

}  // namespace windows_test
