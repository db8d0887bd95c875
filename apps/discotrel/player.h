// The player's controls and their actions, the status poll and the exit steps: the whole
// state machine between the window's events, the drives and the board. No window system.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "apps/discotrel/drive_table.h"
#include "apps/discotrel/player_board.h"

namespace discotrel {

// The player window's controls; each one's value is its number, its place in kControls and
// the number the window reports for it.
enum class Control : int {
    DriveList,
    OpenTray,
    CloseTray,
    Start,
    Stop,
    Next,
    Previous,
    Pause,
    Resume,
};
inline constexpr int kControlCount = static_cast<int>(Control::Resume) + 1;

enum class ControlKind { DriveList, Button };

// When a control's action runs.
enum class Condition { Always, PlayingNotPaused, Paused };

struct ControlPlace {
    Control control;
    ControlKind kind;
    int x, y, width, height;
    const char* text;  // Windows-1252
    Condition condition;
};

// The player window: "Discotrel v1.00", 513 × 50 at (0, 280), and its controls.
inline constexpr std::string_view kWindowTitle = "Discotrel v1.00";
inline constexpr int kWindowX = 0, kWindowY = 280, kWindowWidth = 513, kWindowHeight = 50;
inline constexpr int kDriveListDropHeight = 350;

// clang-format off
inline constexpr std::array<ControlPlace, kControlCount> kControls{{
    {Control::DriveList, ControlKind::DriveList, 0,   0,  453, 20, "",           Condition::Always},
    {Control::OpenTray,  ControlKind::Button,    453, 0,  30,  20, "Auf",        Condition::Always},
    {Control::CloseTray, ControlKind::Button,    483, 0,  30,  20, "Zu",         Condition::Always},
    {Control::Start,     ControlKind::Button,    0,   20, 86,  30, "Starten",    Condition::Always},
    {Control::Stop,      ControlKind::Button,    86,  20, 85,  30, "Stopen",     Condition::Always},
    {Control::Next,      ControlKind::Button,    171, 20, 86,  30, "Neckster",   Condition::PlayingNotPaused},
    {Control::Previous,  ControlKind::Button,    256, 20, 85,  30, "Vorheriger", Condition::PlayingNotPaused},
    {Control::Pause,     ControlKind::Button,    342, 20, 86,  30, "Pause",      Condition::PlayingNotPaused},
    {Control::Resume,    ControlKind::Button,    427, 20, 85,  30, "Weiter",     Condition::Paused},
}};
// clang-format on

static_assert(
    [] {
        for (int i = 0; i < kControlCount; ++i)
            if (static_cast<int>(kControls[static_cast<std::size_t>(i)].control) != i) return false;
        return true;
    }(),
    "a control's place in the table is its number");

// The table's row of a control.
constexpr const ControlPlace& control_place(Control control) {
    return kControls[static_cast<std::size_t>(control)];
}

inline constexpr std::string_view kInitAudioCdFailure =
    "Konnte Discotrel v1.00 nicht starten\r\n'InitAudioCD()' ist fehlgeschlagen";

// The status line's text, prefix and drive root, made to fit the line's cells. A root too
// long for it (a disc image's path, its folders parted by '/' or '\') is shown by its file
// name, without its ending (".cue") when that is still too long; a name that does not fit
// even so keeps its beginning and ends in "..". Nothing ever runs into the frame.
std::string status_text(std::string_view prefix, std::string_view root);

// A line for the user about a drive or a named disc image: "ROOT: why".
std::string drive_report(std::string_view root, std::string_view why);

class Player {
  public:
    // Takes the lines that say why a drive cannot play (the program writes them to standard
    // error).
    using Report = std::function<void(std::string_view line)>;

    Player(DriveTable& drives, BoardOutput& board, Report report)
        : drives_(drives), board_(board), report_(std::move(report)) {}

    // Runs the control's action if its condition holds; a value outside the table does
    // nothing. chosen_item is the drive list's chosen item (0-based, -1 for none); only the
    // drive list reads it.
    void control(Control control, int chosen_item = -1);
    // One status poll; does something only while playing and not paused.
    void poll();
    // Stops every drive found at start.
    void exit_steps();

    // The status poll has something to do: a track plays and is not paused.
    bool polling() const { return playing_ && !paused_; }
    bool playing() const { return playing_; }
    bool paused() const { return paused_; }
    int current_track() const { return current_track_; }
    bool disc_ready() const { return disc_ready_; }

  private:
    void drive_list(int chosen_item);
    void open_tray();
    void close_tray();
    void start();
    void stop();
    void step(int delta);
    void pause();
    void resume();

    void reset_play();
    void show_status(std::string_view prefix);
    void show_play_track();
    void cannot_play();
    void check_disc();
    bool condition_holds(Condition condition) const;

    DriveTable& drives_;
    BoardOutput& board_;
    Report report_;
    bool playing_ = false;
    bool paused_ = false;
    int current_track_ = 0;
    bool disc_ready_ = false;
};

}  // namespace discotrel
