// What the player session needs from its window and its program: the window's life, the
// drive list, its events one at a time, the error box and the lines on standard error. The program
// (ui/) implements it on the platform's window; the tests script it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "apps/discotrel/player.h"

namespace discotrel {

struct WindowEvent {
    enum class Kind { None, Control, Close };
    Kind kind = Kind::None;
    Control control = Control::DriveList;  // for Control
    int chosen_item = -1;                  // the drive list's chosen item at the time of the event
};

class PlayerPorts {
  public:
    virtual ~PlayerPorts() = default;
    // Opens the window with the drive list and the buttons of kControls.
    virtual void open_window() = 0;
    virtual void add_drive(const std::string& root) = 0;
    // Waits at most timeout (without one: until it comes) for one window event; other
    // messages end the wait and count as none.
    virtual WindowEvent wait_event(std::optional<std::chrono::milliseconds> timeout) = 0;
    // A modal box with the error icon; returns once it is closed.
    virtual void error_box(std::string_view caption, std::string_view text) = 0;
    // A line for the user on standard error: a named disc image left out, or why a drive
    // cannot play.
    virtual void report(std::string_view line) = 0;
    // Closes the window at the end of the program, before the board module is released.
    virtual void close_window() = 0;
};

}  // namespace discotrel
