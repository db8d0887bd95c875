// A tool window (platform/window/tool_window.h) that its owner serves from a loop of its own,
// one message at a time, with the native controls of the platform's tool window: the CD
// player's window, whose loop polls its drives between events. Built from the same control
// table as every tool window; texts are Windows-1252.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/window/tool_window.h"

namespace platform {

struct ServedWindowOptions {
    // Every doing of a drop-down list counts as its use: opening, closing, a choice, gaining
    // and losing the input focus. Otherwise only a choice does.
    bool every_list_event = false;
    // How far a drop-down list opens below its place, in pixels; 0: as far as its height.
    int list_drop_height = 0;
    // A minimise box beside the close box.
    bool minimize_box = true;
};

class ServedToolWindow : public ToolWindowView {
  public:
    // Waits at most `longest` (without a limit: until one comes) for one message of the
    // thread and handles it; the handler hears of what the user did with the window. A
    // message posted to the window from another thread (WM_CLOSE) ends the wait at once.
    virtual void serve_one(std::optional<std::chrono::milliseconds> longest) = 0;
    // Appends an item to a drop-down list; no item becomes chosen.
    virtual void add_item(int control, std::string_view text) = 0;
    // The drop-down list's chosen item, from 0; -1 when none is.
    virtual int chosen(int control) const = 0;
    // The window's handle (HWND), for the tests that find and use it.
    virtual std::uintptr_t native_id() const = 0;
};

// Opens and shows the window on the calling thread, which then serves it; nullptr when the
// system cannot make it.
std::unique_ptr<ServedToolWindow> open_served_tool_window(const ToolWindowLayout& layout,
                                                          ToolWindowHandler& handler,
                                                          const ServedWindowOptions& options);

}  // namespace platform
