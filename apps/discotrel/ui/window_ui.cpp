/*
 * Implements the window side of the player's ports on PlayerWindow. The layout copies the control
 * table, keeping each control's number and marking the drive list. Drive items and events go to
 * the window only once it is open, and errors go to a modal error box.
 */
#include "apps/discotrel/ui/window_ui.h"

#include "platform/window/message_box.h"

namespace discotrel {

PlayerWindowLayout player_window_layout() {
    PlayerWindowLayout layout{
        std::string(kWindowTitle), kWindowX, kWindowY, kWindowWidth, kWindowHeight, {}};
    for (const ControlPlace& c : kControls)
        layout.controls.push_back(
            {c.number, c.kind == ControlKind::DriveList, c.x, c.y, c.width, c.height, c.text});
    return layout;
}

void WindowUi::open_window() {
    window_ = std::make_unique<PlayerWindow>(player_window_layout());
}

void WindowUi::add_drive(const std::string& root) {
    if (window_) window_->add_item(root);
}

// Before open_window there is no window, so the answer is a None event. A 10 ms timeout becomes
// 0.01 seconds.
WindowEvent WindowUi::wait_event(std::optional<std::chrono::milliseconds> timeout) {
    if (!window_) return {};
    std::optional<double> seconds;
    if (timeout) seconds = double(timeout->count()) / 1000.0;
    return window_->wait_event(seconds);
}

void WindowUi::error_box(std::string_view caption, std::string_view text) {
    platform::message_box(std::string(caption), std::string(text), platform::BoxIcon::Error);
}

}  // namespace discotrel
