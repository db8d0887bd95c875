/*
 * Runs the player from start-up to exit over its ports. start enumerates the drives, opens the
 * window, fills the drive list and binds the board module, showing an error box and answering
 * false on the first failure. pass waits for one window event, hands a control event to the player
 * and then always polls. run chains start, the loop and finish, and it always closes the window
 * and then releases the module, whether or not start succeeded.
 */
#include "apps/discotrel/player_session.h"

namespace discotrel {

PlayerSession::PlayerSession(cd_audio::CdAudio& cd, PlayerPorts& ports, ModuleLoader load,
                             BoardOutput::Sleep sleep)
    : ports_(ports),
      load_(std::move(load)),
      sleep_(std::move(sleep)),
      drives_(cd),
      player_(drives_, board_, [this](std::string_view line) { ports_.report(line); }) {}

PlayerSession::~PlayerSession() = default;

bool PlayerSession::start() {
    const int drive_count = drives_.enumerate();
    // The pixel array exists from construction on (board_).
    ports_.open_window();
    // With no drive the window is still open for the error box, and no module is loaded.
    if (drive_count == 0) {
        ports_.error_box(kFailureCaption, kInitAudioCdFailure);
        return false;
    }
    for (int i = 0; i < drive_count; ++i) {
        drives_.select(i);
        ports_.add_drive(drives_.root());
    }
    module_ = load_();
    // Stays Load when the loader answers nullptr, so bind never runs without a module.
    BindFailure failure = BindFailure::Load;
    if (module_) failure = board_.bind(*module_, sleep_);
    if (failure != BindFailure::None) {
        ports_.error_box(kFailureCaption, bind_failure_text(failure));
        return false;
    }
    return true;
}

bool PlayerSession::pass(std::optional<std::chrono::milliseconds> longest_wait) {
    std::optional<std::chrono::milliseconds> wait;
    if (player_.polling()) wait = kPollInterval;
    // The shorter limit wins. Polling with longest_wait 5 ms waits 5 ms, and polling without one
    // waits 10 ms. Idle without a limit, there is no timeout.
    if (longest_wait && (!wait || *longest_wait < *wait)) wait = longest_wait;
    const WindowEvent event = ports_.wait_event(wait);
    bool quit = false;
    if (event.kind == WindowEvent::Kind::Control)
        player_.control(event.control, event.chosen_item);
    else if (event.kind == WindowEvent::Kind::Close)
        quit = true;
    // Runs after every pass, also after a None from a timeout and after Close.
    player_.poll();
    return !quit;
}

void PlayerSession::finish() {
    player_.exit_steps();
}

int PlayerSession::run() {
    if (start()) {
        while (pass()) {
        }
        finish();
    }
    ports_.close_window();
    // Released only after close_window, whatever start returned.
    module_.reset();
    return 0;
}

}  // namespace discotrel
