#include "apps/discotrel/ui/discotrel_ports.h"

#include <array>
#include <cstddef>
#include <iostream>

#include "platform/window/message_box.h"

namespace discotrel {

namespace {

// The player's control table as the window's: each control's kind and place, at the index
// that is its number (the window reports a control by its index).
constexpr std::array<platform::ControlPlace, kControls.size()> window_controls() {
    std::array<platform::ControlPlace, kControls.size()> places{};
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ControlPlace& c = kControls[i];
        const platform::ControlKind kind = c.kind == ControlKind::DriveList
                                               ? platform::ControlKind::DropDownList
                                               : platform::ControlKind::Button;
        places[i] = {kind, c.x, c.y, c.width, c.height, c.text};
    }
    return places;
}
constexpr std::array<platform::ControlPlace, kControls.size()> kWindowControls = window_controls();

}  // namespace

platform::ToolWindowLayout player_window_layout() {
    // The title is a literal, so its view ends in a NUL.
    return {kWindowTitle.data(), kWindowX, kWindowY, kWindowWidth, kWindowHeight, kWindowControls};
}

void DiscotrelPorts::open_window() {
    window_ = std::make_unique<PlayerWindow>(player_window_layout());
}

void DiscotrelPorts::add_drive(const std::string& root) {
    if (window_) window_->add_item(root);
}

WindowEvent DiscotrelPorts::wait_event(std::optional<std::chrono::milliseconds> timeout) {
    if (!window_) return {};
    std::optional<double> seconds;
    if (timeout) seconds = double(timeout->count()) / 1000.0;
    return window_->wait_event(seconds);
}

void DiscotrelPorts::error_box(std::string_view caption, std::string_view text) {
    platform::message_box(std::string(caption), std::string(text), platform::BoxIcon::Error);
}

void DiscotrelPorts::report(std::string_view line) {
    std::cerr << kProgramName << ": " << line << '\n';
}

}  // namespace discotrel
