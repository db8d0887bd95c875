// The CD player's window: a fixed-size window with a drop-down list and push buttons placed by
// a control table, and its events one at a time. FLTK on Linux (player_window.cpp), the
// platform's tool window on Windows (win32/player_window.cpp). Texts are Windows-1252.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "apps/discotrel/player_ports.h"
#include "platform/window/tool_window.h"

namespace discotrel {

class PlayerWindow {
  public:
    // Opens and shows the window with its controls: drop-down lists and push buttons, which
    // report their index in the table as their Control.
    explicit PlayerWindow(const platform::ToolWindowLayout& layout);
    ~PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // Appends an item to the drop-down list; no item becomes chosen.
    void add_item(const std::string& text);
    // Waits at most `seconds` (without a limit: until one comes) for window events and
    // answers one of them. The drop-down reports every event of its own: opening, choosing,
    // closing, gaining (by a click or a key) and losing the input focus. Other messages end
    // the wait and answer None. The drop-down's chosen item is -1 when none is chosen.
    WindowEvent wait_event(std::optional<double> seconds);

    // From any thread, also a signal's: the window's next wait (this window's or, if none is
    // open yet, the next one's) answers Close, as if its close box had been clicked.
    static void close_from_any_thread();

    // The window's native id, an X11 window or an HWND (tests find and use the window by it).
    std::uint64_t native_id() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace discotrel
