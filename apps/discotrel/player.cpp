#include "apps/discotrel/player.h"

namespace discotrel {

bool Player::condition_holds(Condition condition) const {
    switch (condition) {
        case Condition::Always:
            return true;
        case Condition::PlayingNotPaused:
            return disc_ready_ && playing_ && !paused_;
        case Condition::Paused:
            return disc_ready_ && playing_ && paused_;
    }
    return false;
}

void Player::control(Control control, int chosen_item) {
    const int number = static_cast<int>(control);
    if (number < 0 || number >= kControlCount) return;
    if (!condition_holds(control_place(control).condition)) return;
    switch (control) {
        case Control::DriveList:
            return drive_list(chosen_item);
        case Control::OpenTray:
            return open_tray();
        case Control::CloseTray:
            return close_tray();
        case Control::Start:
            return start();
        case Control::Stop:
            return stop();
        case Control::Next:
            return step(+1);
        case Control::Previous:
            return step(-1);
        case Control::Pause:
            return pause();
        case Control::Resume:
            return resume();
    }
}

void Player::reset_play() {
    playing_ = false;
    paused_ = false;
    current_track_ = 0;
    disc_ready_ = false;
}

std::string status_text(std::string_view prefix, std::string_view root) {
    const size_t cells = static_cast<size_t>(line_cells(kStatusLine));
    // Shown as "..": the name goes on beyond what the line can hold.
    constexpr std::string_view kCut = "..";
    if (prefix.size() + root.size() <= cells) return std::string(prefix) + std::string(root);
    // A path's folders end at a slash, on Windows at a backslash as well.
    const size_t slash = root.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? root : root.substr(slash + 1);
    if (prefix.size() >= cells) return std::string(prefix.substr(0, cells));
    const size_t room = cells - prefix.size();
    // The kind of file (".cue") tells the least; it goes first.
    const size_t dot = name.find_last_of('.');
    if (name.size() > room && dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    if (name.size() <= room) return std::string(prefix) + std::string(name);
    if (room <= kCut.size()) return std::string(prefix) + std::string(name.substr(0, room));
    return std::string(prefix) + std::string(name.substr(0, room - kCut.size())) +
           std::string(kCut);
}

std::string drive_report(std::string_view root, std::string_view why) {
    return std::string(root) + ": " + std::string(why);
}

void Player::show_status(std::string_view prefix) {
    board_.show_line(kStatusLine, status_text(prefix, drives_.root()));
}

// The board says so; when the drive can tell why (a disc image that cannot be played), the
// user learns it as well, each time.
void Player::cannot_play() {
    show_status("Cannot Play ");
    const std::string why = drives_.why_not_playable();
    if (!why.empty() && report_) report_(drive_report(drives_.root(), why));
}

void Player::show_play_track() {
    board_.show_line(kStatusLine, "Play Track " + std::to_string(current_track_) + " / " +
                                      std::to_string(drives_.track_count()));
}

// No wait for the drive: a disc that is still loading leaves disc ready false. A disc image
// that cannot be played says so at once, rather than only when "Starten" finds it.
void Player::check_disc() {
    if (drives_.track_count() != 0) {
        disc_ready_ = true;
        current_track_ = 1;
    } else if (!drives_.why_not_playable().empty()) {
        cannot_play();
    }
}

void Player::drive_list(int chosen_item) {
    reset_play();
    drives_.stop();
    show_status("Stop Drive ");
    if (chosen_item >= 0) drives_.select(chosen_item);
    show_status("Use Drive ");
    check_disc();
}

void Player::open_tray() {
    reset_play();
    drives_.stop();
    show_status("Stop Drive ");
    drives_.open_tray();
    show_status("Eject Drive ");
}

void Player::close_tray() {
    reset_play();
    drives_.stop();
    show_status("Stop Drive ");
    drives_.close_tray();
    show_status("Close Drive ");
    check_disc();
}

void Player::start() {
    paused_ = false;
    playing_ = false;
    if (!disc_ready_) {
        cannot_play();
        return;
    }
    if (current_track_ == 0 || current_track_ > drives_.track_count()) current_track_ = 1;
    playing_ = true;
    drives_.play_from_track(current_track_);
    show_play_track();
}

void Player::stop() {
    playing_ = false;
    paused_ = false;
    current_track_ = 0;
    drives_.stop();
    show_status("Stop Drive ");
}

void Player::step(int delta) {
    current_track_ += delta;
    if (current_track_ == 0 || current_track_ > drives_.track_count()) current_track_ = 1;
    playing_ = true;
    drives_.play_from_track(current_track_);
    show_play_track();
}

void Player::pause() {
    drives_.pause();
    paused_ = true;
}

void Player::resume() {
    drives_.resume();
    paused_ = false;
}

void Player::poll() {
    if (!polling()) return;
    const int s = drives_.status();
    if (s <= 0) {
        playing_ = false;
        paused_ = false;
        current_track_ = 0;
        drives_.stop();
        if (s < 0)
            cannot_play();
        else
            show_status("Stop Drive ");
        return;
    }
    // Each value asked anew, in the order the line is built.
    std::string line = std::to_string(drives_.elapsed_seconds());
    line += " / " + std::to_string(drives_.track_length(drives_.status()));
    line += "   " + std::to_string(drives_.status());
    line += " / " + std::to_string(drives_.track_count());
    board_.show_line(kTimeLine, line);
}

void Player::exit_steps() {
    for (int i = 0; i < drives_.count(); ++i) {
        drives_.select(i);
        drives_.stop();
    }
}

}  // namespace discotrel
