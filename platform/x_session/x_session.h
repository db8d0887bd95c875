// Driving a program on an X display from outside, as a user would: finds windows by title,
// reads their pixels back from the X server, types keys and clicks through XTEST, and saves
// a window's picture as a PNG file. For tests and demonstrations.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Polls until the condition holds; false after the timeout.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(20),
                std::chrono::milliseconds every = std::chrono::milliseconds(5));

class XSession {
  public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool connected() const { return display_ != nullptr; }
    Display* display() const { return display_; }

    // A top-level window whose title contains the text (UTF-8), or 0.
    Window find_window(const std::string& title_part) const;
    Window wait_for_window(const std::string& title_part,
                           std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    // The window's pixels (0x00RRGGBB), row after row; empty when it cannot be read.
    std::vector<std::uint32_t> pixels(Window w, int& width, int& height) const;
    std::optional<Rgb> pixel(Window w, int x, int y) const;

    // Holds a key (by keysym name) down, waits, and lets it go.
    void press(const std::string& keysym_name, std::chrono::milliseconds hold);
    void key_down(const std::string& keysym_name);
    void key_up(const std::string& keysym_name);
    void click(int x, int y);
    // Asks a window to close, as a window manager's close box does.
    void close_window(Window w);

    // Saves the window's picture as an RGB PNG file; false when it cannot be read or written.
    bool save_png(Window w, const std::string& path) const;

  private:
    Display* display_ = nullptr;
};

}  // namespace platform
