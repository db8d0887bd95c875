// The display window of a board module, served by the module's display thread.
//
// One BoardWindow per display thread. The display thread opens it, waits for its events and
// puts pictures into it; any other thread may read its position and size, move it and wake
// the display thread, and none of those calls waits for the display thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct WindowPlacement {
    std::string title;  // Windows-1252; converted for the window system
    int x = 0, y = 0;   // outer top-left corner on the screen
    int inner_width = 0, inner_height = 0;
};

struct Point {
    int x = 0, y = 0;
};
struct Size {
    int width = 0, height = 0;
};

class BoardWindow {
  public:
    virtual ~BoardWindow() = default;

    // The window's native id (X11 window id; a made-up id without a display).
    virtual std::uint64_t id() const = 0;

    // Any thread, never blocking on the display thread.
    virtual Point outer_position() = 0;
    virtual Size inner_size() = 0;
    virtual void move_outer_to(int x, int y) = 0;
    virtual void wake() = 0;  // makes a pending or the next wait_event() return

    // Display thread only. Blocks until something happened: a wake() or a window event.
    // Returns true when the window's inner size changed (or it came back from minimised)
    // since the last call, so the picture must be shown again at the new size.
    virtual bool wait_event() = 0;

    // Display thread only. Shows a picture of 0x00RRGGBB pixels, top-left aligned.
    virtual void put_picture(const std::uint32_t* pixels, int width, int height) = 0;

    // Display thread only. Where the window system keeps the display thread inside a loop of
    // its own for a while (on Windows while the user drags the border or the caption),
    // wait_event() cannot return; the window then calls `serve` from inside that loop for every
    // wake() and every size change (`resized`), so pictures keep coming at the new size. When
    // `serve` answers false the thread is to end, and the window leaves that loop at once.
    // Windows without such loops never call it.
    using InnerLoopServer = std::function<bool(bool resized)>;
    virtual void serve_inner_loops(InnerLoopServer serve) { (void)serve; }
};

// Opens the window on the X display when there is one, else a headless window that keeps a
// position and an inner size so that every caller still gets its answers.
std::unique_ptr<BoardWindow> open_board_window(const WindowPlacement& placement);

// The headless window on its own (tests that must not depend on a display).
std::unique_ptr<BoardWindow> open_headless_window(const WindowPlacement& placement);

}  // namespace platform
