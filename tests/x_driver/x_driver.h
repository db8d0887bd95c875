// Drives the X server of a test like a user: finds top-level windows by title, reads their
// geometry and pixels, clicks and types through XTEST, closes windows as a window manager
// does, and reads the clipboard. For tests under Xvfb (no window manager).
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xdriver {

using namespace std::chrono_literals;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;  // client area on the screen
};

class XDriver {
public:
    XDriver();  // opens $DISPLAY; throws std::runtime_error without one
    ~XDriver();
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    // Viewable windows whose title (UTF-8) is exactly `title`.
    std::vector<Window> windows_titled(const std::string& title);
    // Waits until such a window is viewable; nullopt on time-out.
    std::optional<Window> wait_for_window(const std::string& title,
                                          std::chrono::milliseconds timeout = 10s);
    // Waits until no such window is viewable any more.
    bool wait_until_gone(const std::string& title, std::chrono::milliseconds timeout = 10s);

    Rect geometry(Window w);
    // The window's pixels as 0x00RRGGBB, row after row.
    std::vector<std::uint32_t> pixels(Window w);

    // Input through XTEST at screen coordinates; each call waits a little for the client.
    void click(int x, int y);
    void key(const std::string& keysym_names);  // e.g. "Return", "ctrl+a"
    void type(const std::string& utf8);         // any characters (xdotool maps missing keys)
    // Sends the close-box request a window manager sends (WM_DELETE_WINDOW).
    void close(Window w);

    // The CLIPBOARD selection as UTF-8; "" when nobody owns it. Drops ownership afterwards,
    // so that the next read sees only a fresh copy.
    std::string take_clipboard();

    // Reads a text entry: click into it, select all, copy, read the clipboard.
    std::string read_entry(int x, int y);
    // Replaces a text entry's text.
    void fill_entry(int x, int y, const std::string& utf8);

    Display* display() { return display_; }

private:
    void settle();
    Display* display_ = nullptr;
};

}  // namespace xdriver
