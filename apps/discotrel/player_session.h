// The player from start-up to exit: drives, window, board binding, the event loop and the
// exit steps, over the player's ports and a module loader that the platform supplies.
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
#include "apps/discotrel/player_ports.h"
#include "shared/cd_audio/cd_audio.h"

namespace discotrel {

// How often the status poll runs while a track plays: a new second on the drive reaches the
// board within one frame (60 a second), as it did when the loop polled without pause.
inline constexpr std::chrono::milliseconds kPollInterval{10};

class PlayerSession {
  public:
    // Loads the board module by its file name; nullptr when it cannot be loaded.
    using ModuleLoader = std::function<std::unique_ptr<BoardModule>()>;

    PlayerSession(cd_audio::CdAudio& cd, PlayerPorts& ports, ModuleLoader load,
                  BoardOutput::Sleep sleep);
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
    PlayerPorts& ports_;
    ModuleLoader load_;
    BoardOutput::Sleep sleep_;
    DriveTable drives_;
    BoardOutput board_;
    Player player_;
    std::unique_ptr<BoardModule> module_;  // released when the session ends
};

}  // namespace discotrel
