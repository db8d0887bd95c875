// The player's ports on the platform: the player window and message boxes.
#pragma once

#include <memory>

#include "apps/discotrel/player_ports.h"
#include "apps/discotrel/ui/player_window.h"

namespace discotrel {

// The program's name, as its lines on standard error begin.
inline constexpr std::string_view kProgramName = "discotrel";

class DiscotrelPorts : public PlayerPorts {
  public:
    void open_window() override;
    void add_drive(const std::string& root) override;
    WindowEvent wait_event(std::optional<std::chrono::milliseconds> timeout) override;
    void error_box(std::string_view caption, std::string_view text) override;
    // The program's name, ": " and the line, on standard error.
    void report(std::string_view line) override;
    void close_window() override { window_.reset(); }

    // The open window (tests click it); nullptr before open_window().
    PlayerWindow* window() { return window_.get(); }

  private:
    std::unique_ptr<PlayerWindow> window_;
};

// The window's layout from the player's control table.
platform::ToolWindowLayout player_window_layout();

}  // namespace discotrel
