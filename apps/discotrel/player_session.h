// The player from start-up to exit: drives, window, board binding, the event loop and the
// exit steps, over a window and a module loader that the platform supplies.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "apps/discotrel/drive_table.h"
#include "apps/discotrel/player.h"
#include "apps/discotrel/player_board.h"
#include "shared/cd_audio/cd_audio.h"

namespace discotrel {

struct WindowEvent {
    enum class Kind { None, Control, Close };
    Kind kind = Kind::None;
    Control control = Control::DriveList;  // for Control
    int chosen_item = -1;                  // the drive list's chosen item at the time of the event
};

// The player's window as the session sees it.
class PlayerUi {
  public:
    virtual ~PlayerUi() = default;
    // Opens the window with the drive list and the buttons of kControls.
    virtual void open_window() = 0;
    virtual void add_drive(const std::string& root) = 0;
    // Waits at most timeout (without one: until it comes) for one window event; other
    // messages end the wait and count as none.
    virtual WindowEvent wait_event(std::optional<std::chrono::milliseconds> timeout) = 0;
    // A modal box with the error icon; returns once it is closed.
    virtual void error_box(std::string_view caption, std::string_view text) = 0;
    // Closes the window at the end of the program, before the board module is released.
    virtual void close_window() = 0;
};

// How often the status poll runs while a track plays: a new second on the drive reaches the
// board within one frame (60 a second), as it did when the loop polled without pause.
inline constexpr std::chrono::milliseconds kPollInterval{10};

class PlayerSession {
  public:
    // Loads the board module by its file name; nullptr when it cannot be loaded.
    using ModuleLoader = std::function<std::unique_ptr<BoardModule>()>;

    PlayerSession(cd_audio::CdAudio& cd, PlayerUi& ui, ModuleLoader load, BoardOutput::Sleep sleep);
    ~PlayerSession();

    // Start-up: enumerate, pixel array, window, drive list, binding. False when the program
    // has to end (its message has been shown).
    bool start();
    // One pass of the event loop: wait for a window event (while the poll has something to
    // do, at most kPollInterval; never longer than longest_wait), handle it, poll. False once
    // the window has been closed. Idle, the player sleeps until the user does something.
    bool pass(std::optional<std::chrono::milliseconds> longest_wait = std::nullopt);
    // Stops every drive found at start.
    void finish();

    // The whole program: start, loop, exit steps. Answers the exit code (always 0).
    int run();

    Player& player() { return player_; }
    BoardOutput& board() { return board_; }
    DriveTable& drives() { return drives_; }

  private:
    PlayerUi& ui_;
    ModuleLoader load_;
    BoardOutput::Sleep sleep_;
    DriveTable drives_;
    BoardOutput board_;
    Player player_;
    std::unique_ptr<BoardModule> module_;  // released when the session ends
};

}  // namespace discotrel
