// The CD player's window on Windows: the platform's tool window built from the player's control
// table, served one message at a time by the player's own loop. Every doing of the drive list
// (opening, closing, a choice, the input focus coming or going) is one of its events, as the
// player's logic expects of it.
#include "apps/discotrel/ui/player_window.h"

#include <windows.h>

#include <atomic>
#include <deque>

#include "platform/win32/served_tool_window.h"

namespace discotrel {

namespace {

// Set once for the rest of the process: the player is to end.
std::atomic<bool> close_requested{false};
// The open window, for a close asked for from another thread.
std::atomic<HWND> open_window{nullptr};

}  // namespace

struct PlayerWindow::Impl final : platform::ToolWindowHandler {
    std::deque<WindowEvent> events;
    std::unique_ptr<platform::ServedToolWindow> window;

    int chosen_item() const {
        return window ? window->chosen(static_cast<int>(Control::DriveList)) : -1;
    }
    void control_used(int control, platform::ToolWindowView&) override {
        events.push_back(
            {WindowEvent::Kind::Control, static_cast<Control>(control), chosen_item()});
    }
    void other_event(platform::ToolWindowView&) override {}
    void close_clicked() override { events.push_back({WindowEvent::Kind::Close}); }
    bool finished() const override { return false; }
};

PlayerWindow::PlayerWindow(const platform::ToolWindowLayout& layout)
    : impl_(std::make_unique<Impl>()) {
    platform::ServedWindowOptions options;
    options.every_list_event = true;
    options.list_drop_height = kDriveListDropHeight;
    options.minimize_box = false;
    impl_->window = platform::open_served_tool_window(layout, *impl_, options);
    if (impl_->window) open_window.store(reinterpret_cast<HWND>(impl_->window->native_id()));
}

PlayerWindow::~PlayerWindow() {
    open_window.store(nullptr);
    // The window goes first: its last notifications still reach the handler.
    impl_->window.reset();
}

void PlayerWindow::add_item(const std::string& text) {
    if (impl_->window) impl_->window->add_item(static_cast<int>(Control::DriveList), text);
}

void PlayerWindow::close_from_any_thread() {
    close_requested.store(true);
    if (HWND window = open_window.load()) PostMessageW(window, WM_NULL, 0, 0);
}

WindowEvent PlayerWindow::wait_event(std::optional<double> seconds) {
    if (impl_->events.empty() && !close_requested.load() && impl_->window) {
        std::optional<std::chrono::milliseconds> longest;
        if (seconds) longest = std::chrono::milliseconds(static_cast<long long>(*seconds * 1000));
        impl_->window->serve_one(longest);
    }
    if (close_requested.load()) return {WindowEvent::Kind::Close};
    if (impl_->events.empty()) return {};
    WindowEvent e = impl_->events.front();
    impl_->events.pop_front();
    return e;
}

std::uint64_t PlayerWindow::native_id() const {
    return impl_->window ? impl_->window->native_id() : 0;
}

}  // namespace discotrel
