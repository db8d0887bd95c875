// The board window in a web page: a canvas that the page's script owns. The window id is the
// page's handle for it; put_picture hands the pixels to the script's showBoard(id, pixels,
// width, height), which paints them. A window keeps the place and inner size it was opened
// with (the canvas is scaled by the page, not resized), and moves only in what it reports.
#include <emscripten.h>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/web/parked_thread.h"
#include "platform/window/board_window.h"

namespace platform {
namespace {

class CanvasWindow;

// The open windows by id: a serve scheduled for a window that has closed since finds nothing.
std::map<std::uint64_t, CanvasWindow*> open_windows;
std::uint64_t last_id = 0;

class CanvasWindow final : public BoardWindow {
  public:
    explicit CanvasWindow(const WindowPlacement& placement)
        : id_(++last_id),
          position_{placement.x, placement.y},
          size_{placement.inner_width, placement.inner_height} {
        open_windows[id_] = this;
    }
    ~CanvasWindow() override { open_windows.erase(id_); }

    std::uint64_t id() const override { return id_; }
    Point outer_position() override { return position_; }
    Size inner_size() override { return size_; }
    void move_outer_to(int x, int y) override { position_ = {x, y}; }

    // Wakes merge until the page's event loop runs the display once: a board drawn dot by
    // dot during one script goes out as one picture.
    void wake() override {
        if (serve_scheduled_ || !serve_) return;
        serve_scheduled_ = true;
        // clang-format off
        EM_ASM({ setTimeout(() => Module._platform_web_serve_window($0), 0); },
               static_cast<double>(id_));
        // clang-format on
    }

    // The display thread's first wait parks it (parked_thread.h).
    bool wait_event() override { throw ParkedThread{}; }

    void put_picture(const std::uint32_t* pixels, int width, int height) override {
        // clang-format off
        EM_ASM({ Module.showBoard($0, $1, $2, $3); },
               static_cast<double>(id_), pixels, width, height);
        // clang-format on
    }

    void serve_inner_loops(InnerLoopServer serve) override { serve_ = std::move(serve); }

    // The page's event loop, once after one or more wakes.
    void serve_now() {
        serve_scheduled_ = false;
        // A display that is to end gives no more pictures; its window closes with it.
        if (serve_ && !serve_(false)) serve_ = nullptr;
    }

  private:
    const std::uint64_t id_;
    Point position_;
    const Size size_;
    InnerLoopServer serve_;
    bool serve_scheduled_ = false;
};

}  // namespace

// Runs a window's display from the page's event loop; a window that has closed since the wake
// is not there any more.
extern "C" EMSCRIPTEN_KEEPALIVE void platform_web_serve_window(double id) {
    const auto found = open_windows.find(static_cast<std::uint64_t>(id));
    if (found != open_windows.end()) found->second->serve_now();
}

std::unique_ptr<BoardWindow> open_board_window(const WindowPlacement& placement) {
    return std::make_unique<CanvasWindow>(placement);
}

// The page has no hidden windows: a headless one is a canvas nobody shows.
std::unique_ptr<BoardWindow> open_headless_window(const WindowPlacement& placement) {
    return std::make_unique<CanvasWindow>(placement);
}

}  // namespace platform
