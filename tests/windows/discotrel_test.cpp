// discotrel.exe as a user runs it: a two-track cue image (WAVE files made here) named on its
// command line, played silently by the clock; its buttons pressed on the real window; the LCD
// board's window read back and compared with the picture the board core makes from the player's
// own drawing of the same texts, which is what the Linux player shows. Without a drive and an
// image the start-up failure box; a sheet that cannot be played a drive that is not ready,
// which says why.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/discotrel/player.h"
#include "apps/discotrel/player_board.h"
#include "modules/pelmora/lcd_board.h"
#include "platform/win32/wide_text.h"
#include "tests/apps/discotrel/board_recorder.h"
#include "tests/platform/cd_audio/disc_image.h"
#include "tests/windows/wide_scratch_folder.h"
#include "tests/windows/window_probe.h"
#include "tests/windows/wine_child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using discotrel::Control;
using windows_test::Child;
using windows_test::WideScratchFolder;

constexpr const wchar_t* kPlayerTitle = L"Discotrel v1.00";
constexpr const wchar_t* kBoardTitle =
    L"Vantrel Emulator v0.0.1 - LCD-Matrix-Board Add-On v0.0.2 Window ( Resizetable )";
constexpr const wchar_t* kBoxCaption = L"Fehler";
// The two tracks' lengths in seconds: the first long enough to pause and resume inside it.
constexpr int kFirstTrackSeconds = 8, kSecondTrackSeconds = 3;

// A top-level window of the process with exactly this caption, waited for.
HWND wait_for_window_of(DWORD process, const std::wstring& title,
                        std::chrono::milliseconds limit = 20s) {
    struct Search {
        DWORD process;
        const std::wstring* title;
        HWND found;
    } search{process, &title, nullptr};
    windows_test::wait_until(
        [&] {
            EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(data);
                    DWORD owner = 0;
                    GetWindowThreadProcessId(window, &owner);
                    if (owner != s->process || windows_test::title_of(window) != *s->title)
                        return TRUE;
                    s->found = window;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        limit);
    return search.found;
}

// Whether the machine has a CD drive of its own, which the player would list first.
bool machine_has_cd_drive() {
    char roots[200] = {};
    GetLogicalDriveStringsA(sizeof roots, roots);
    for (const char* root = roots; *root; root += 4)
        if (GetDriveTypeA(root) == DRIVE_CDROM) return true;
    return false;
}

// The board's picture once the player has drawn its frame and then these line texts (an empty
// text leaves its line dark), as the board core shows the player's last upload at the given
// inner size. The player's own drawing code makes the upload.
picture::RgbPicture board_picture(const std::string& time_line, const std::string& status_line,
                                  int width, int height) {
    discotrel_test::RecordingModule module;
    discotrel::BoardOutput output;
    EXPECT_EQ(output.bind(module, [](std::chrono::milliseconds) {}), discotrel::BindFailure::None);
    if (!time_line.empty()) output.show_line(discotrel::kTimeLine, time_line);
    if (!status_line.empty()) output.show_line(discotrel::kStatusLine, status_line);
    size_t last_upload = 0;
    for (size_t i = 0; i < module.lines.size(); ++i)
        if (module.lines[i] == "ClearMatrixArray") last_upload = i;
    const std::vector<std::string> commands(module.lines.begin() + long(last_upload),
                                            module.lines.end());
    pelmora::LcdBoard board;
    return windows_test::expected_picture(board, commands, width, height);
}

// "Play Track 1 / 2", the status line while a track plays.
std::string play_track(int track) {
    return "Play Track " + std::to_string(track) + " / 2";
}
// The time line at a second of a track: "3 / 8   1 / 2".
std::string time_line(int second, int length, int track) {
    return std::to_string(second) + " / " + std::to_string(length) + "   " + std::to_string(track) +
           " / 2";
}

// One run of the player in the programs' folder (where Pelmora.dll lies), silent, with the
// given disc images named on its command line.
class PlayerRun {
  public:
    explicit PlayerRun(const std::vector<std::string>& images, const std::string& image_list = {}) {
        SetEnvironmentVariableW(L"DISCOTREL_PCM", L"null");
        SetEnvironmentVariableW(
            L"DISCOTREL_IMAGES",
            image_list.empty() ? nullptr : platform::widen_path(image_list).c_str());
        std::wstring line = L"discotrel.exe";
        for (const std::string& image : images)
            line += L" \"" + platform::widen_path(image) + L"\"";
        child_ = std::make_unique<Child>(line);
        SetEnvironmentVariableW(L"DISCOTREL_PCM", nullptr);
        SetEnvironmentVariableW(L"DISCOTREL_IMAGES", nullptr);
    }
    ~PlayerRun() {
        // A window left open by a failed check is closed, so that the process can end.
        if (HWND box = find_window(kBoxCaption)) PostMessageW(box, WM_COMMAND, IDOK, 0);
        if (HWND window = find_window(kPlayerTitle)) PostMessageW(window, WM_CLOSE, 0, 0);
    }
    Child& child() { return *child_; }
    HWND window(const std::wstring& title, std::chrono::milliseconds limit = 20s) {
        return wait_for_window_of(child_->process_id(), title, limit);
    }
    HWND find_window(const std::wstring& title) { return window(title, 0ms); }

  private:
    std::unique_ptr<Child> child_;
};

// Presses a button of the player window as a click would: the button takes the focus and
// tells its window. Returns once the player's thread has handled the press.
void press(HWND player, Control control) {
    const std::wstring text = platform::widen(discotrel::control_place(control).text);
    HWND button = FindWindowExW(player, nullptr, L"Button", text.c_str());
    ASSERT_NE(button, nullptr) << "no button " << discotrel::control_place(control).text;
    DWORD_PTR ignored = 0;
    ASSERT_NE(SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &ignored), 0);
}

class DiscotrelProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (machine_has_cd_drive()) GTEST_SKIP() << "a CD drive of the machine comes first";
    }
    WideScratchFolder folder_{L"discotrel"};
};

// The board while a track plays: the status line names the track, and the time line one of
// the track's seconds from `from` on. Answers the second it shows, or nothing when the board
// never showed such a picture.
std::optional<int> shown_second(HWND board, int track, int length, int from = 0,
                                std::chrono::milliseconds limit = 10s) {
    RECT inner{};
    GetClientRect(board, &inner);
    std::vector<picture::RgbPicture> pictures;
    for (int s = 0; s <= length; ++s)
        pictures.push_back(board_picture(time_line(s, length, track), play_track(track),
                                         inner.right, inner.bottom));
    std::optional<int> found;
    windows_test::wait_until(
        [&] {
            const picture::RgbPicture seen = windows_test::capture_inner(board);
            for (int s = from; s <= length; ++s)
                if (seen.width == pictures[size_t(s)].width &&
                    seen.pixels == pictures[size_t(s)].pixels)
                    found = s;
            return found.has_value();
        },
        limit);
    return found;
}

TEST_F(DiscotrelProgram, ATwoTrackImagePlaysPausesResumesAndStepsThroughTheWindowsButtons) {
    discotrel_test::ImageFiles wave_files;
    wave_files.file_per_track = true;
    wave_files.wave = true;
    const std::string image = discotrel_test::write_cue_image(
        folder_.path(), {kFirstTrackSeconds, kSecondTrackSeconds}, wave_files);
    PlayerRun run({image});
    ASSERT_TRUE(run.child().started());
    const HWND player = run.window(kPlayerTitle);
    ASSERT_NE(player, nullptr) << "the player window did not open";
    const HWND board = run.window(kBoardTitle);
    ASSERT_NE(board, nullptr) << "the board module's window did not open";
    EXPECT_EQ(run.find_window(kBoxCaption), nullptr);

    // The window: its place (the outer window's corner, as Windows places a window), its inner
    // size, fixed, with no minimise or maximise box.
    RECT outer{};
    GetWindowRect(player, &outer);
    EXPECT_EQ(outer.left, discotrel::kWindowX);
    EXPECT_EQ(outer.top, discotrel::kWindowY);
    RECT inner{};
    GetClientRect(player, &inner);
    EXPECT_EQ(inner.right, discotrel::kWindowWidth);
    EXPECT_EQ(inner.bottom, discotrel::kWindowHeight);
    const LONG style = GetWindowLongW(player, GWL_STYLE);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_NE(style & WS_SYSMENU, 0) << "a close box";

    RECT board_inner{};
    GetClientRect(board, &board_inner);
    const int width = board_inner.right, height = board_inner.bottom;
    // The frame alone until the first action.
    EXPECT_TRUE(windows_test::shows(board, board_picture("", "", width, height), 10s));

    // The image is the one drive, current after start-up but not yet read: "Zu" reads it.
    press(player, Control::CloseTray);
    EXPECT_TRUE(windows_test::shows(
        board, board_picture("", discotrel::status_text("Close Drive ", image), width, height)));

    press(player, Control::Start);
    const std::optional<int> playing = shown_second(board, 1, kFirstTrackSeconds);
    ASSERT_TRUE(playing) << "the board does not show track 1 playing";
    const std::optional<int> moved_on = shown_second(board, 1, kFirstTrackSeconds, 1);
    ASSERT_TRUE(moved_on) << "the seconds do not count on";

    // Paused, the board keeps the moment of pausing: the same picture a while later.
    press(player, Control::Pause);
    std::this_thread::sleep_for(300ms);
    const std::optional<int> paused_at = shown_second(board, 1, kFirstTrackSeconds, 1, 1s);
    ASSERT_TRUE(paused_at);
    ASSERT_LT(*paused_at, kFirstTrackSeconds - 2) << "the track is too short for the test";
    const picture::RgbPicture held = windows_test::capture_inner(board);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(windows_test::capture_inner(board).pixels, held.pixels)
        << "the board moved on while paused";

    // Resumed, the seconds go on from there in the same track.
    press(player, Control::Resume);
    EXPECT_TRUE(shown_second(board, 1, kFirstTrackSeconds, *paused_at + 1))
        << "the play did not resume";

    press(player, Control::Next);
    EXPECT_TRUE(shown_second(board, 2, kSecondTrackSeconds)) << "track 2 does not play";
    press(player, Control::Previous);
    EXPECT_TRUE(shown_second(board, 1, kFirstTrackSeconds)) << "track 1 does not play again";

    // "Stopen": the status line says so; the time line keeps its last text.
    press(player, Control::Stop);
    const picture::RgbPicture stopped_status =
        board_picture("", discotrel::status_text("Stop Drive ", image), width, height);
    EXPECT_TRUE(windows_test::wait_until([&] {
        const picture::RgbPicture seen = windows_test::capture_inner(board);
        if (seen.width != width || seen.height != height) return false;
        // The status line's rows and below, against the picture with only that line.
        for (int y = height / 2; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (seen.at(x, y) != stopped_status.at(x, y)) return false;
        return true;
    })) << "no \"Stop Drive\" on the status line";

    PostMessageW(player, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.child().exit_code(), 0u);
}

// Opening and closing the drive list are events of the list as much as a choice is: each runs
// its action (stop, the drive again, its disc read), so "Starten" then plays track 1.
TEST_F(DiscotrelProgram, OpeningTheDriveListRunsItsAction) {
    const std::string image = discotrel_test::write_cue_image(folder_.path(), {4, 2});
    PlayerRun run({image});
    ASSERT_TRUE(run.child().started());
    const HWND player = run.window(kPlayerTitle);
    ASSERT_NE(player, nullptr);
    const HWND board = run.window(kBoardTitle);
    ASSERT_NE(board, nullptr);
    RECT inner{};
    GetClientRect(board, &inner);
    EXPECT_TRUE(windows_test::shows(board, board_picture("", "", inner.right, inner.bottom), 10s));

    HWND list = FindWindowExW(player, nullptr, L"ComboBox", nullptr);
    ASSERT_NE(list, nullptr);
    DWORD_PTR ignored = 0;
    ASSERT_NE(SendMessageTimeoutW(list, CB_SHOWDROPDOWN, TRUE, 0, SMTO_NORMAL, 5000, &ignored), 0);
    ASSERT_NE(SendMessageTimeoutW(list, CB_SHOWDROPDOWN, FALSE, 0, SMTO_NORMAL, 5000, &ignored), 0);
    EXPECT_TRUE(windows_test::shows(
        board,
        board_picture("", discotrel::status_text("Use Drive ", image), inner.right, inner.bottom)));
    press(player, Control::Start);
    EXPECT_TRUE(shown_second(board, 1, 4)) << "the disc was not read when the list opened";
    PostMessageW(player, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.child().exit_code(), 0u);
}

TEST_F(DiscotrelProgram, WithoutADriveOrAnImageTheStartUpFailureBoxComesBeforeTheBoard) {
    PlayerRun run({});
    ASSERT_TRUE(run.child().started());
    const HWND box = run.window(kBoxCaption);
    ASSERT_NE(box, nullptr) << "no box";
    windows_test::wait_until([&] { return !windows_test::box_text(box).empty(); });
    EXPECT_EQ(windows_test::box_text(box), platform::widen(discotrel::kInitAudioCdFailure));
    EXPECT_NE(run.find_window(kPlayerTitle), nullptr) << "the window is open under the box";
    EXPECT_EQ(run.find_window(kBoardTitle), nullptr) << "the board module was loaded";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(run.child().exit_code(), 0u);
}

// A sheet whose file is missing is a drive that is not ready: it says why at start-up, the
// player starts, and once the sheet has been read ("Zu") the board shows "Cannot Play" and the
// reason comes again, as it does on "Starten". Named in
// DISCOTREL_IMAGES after a file that is not there, parted by a semicolon: the colons of the
// drive letters stay inside the paths.
TEST_F(DiscotrelProgram, ABrokenSheetIsADriveThatIsNotReadyAndSaysWhy) {
    const fs::path sheet = folder_.path() / "broken.cue";
    std::ofstream(sheet) << "FILE \"gone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const std::string root = platform::narrow_path(sheet.wstring());
    const std::string missing = platform::narrow_path((folder_.path() / "missing.cue").wstring());
    ASSERT_EQ(root[1], ':') << "a path with a drive letter";
    PlayerRun run({}, missing + ";" + root);
    ASSERT_TRUE(run.child().started());
    const HWND player = run.window(kPlayerTitle);
    ASSERT_NE(player, nullptr);
    const HWND board = run.window(kBoardTitle);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(run.find_window(kBoxCaption), nullptr);
    RECT inner{};
    GetClientRect(board, &inner);
    EXPECT_TRUE(windows_test::shows(board, board_picture("", "", inner.right, inner.bottom), 10s));

    press(player, Control::CloseTray);
    EXPECT_TRUE(
        windows_test::shows(board, board_picture("", discotrel::status_text("Cannot Play ", root),
                                                 inner.right, inner.bottom)));
    press(player, Control::Start);
    PostMessageW(player, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.child().exit_code(), 0u);

    const std::string why =
        "discotrel: " + root + ": cannot be played: its file gone.wav is missing";
    std::string errors = run.child().errors();
    for (size_t at; (at = errors.find('\r')) != std::string::npos;) errors.erase(at, 1);
    EXPECT_EQ(errors,
              "discotrel: " + missing + ": does not exist\n" + why + "\n" + why + "\n" + why + "\n")
        << "at start-up, on \"Zu\" and on \"Starten\"";
}

TEST(DiscotrelHelp, NamesTheWindowsSeparatorOfTheImageList) {
    Child help(L"discotrel.exe --help");
    ASSERT_TRUE(help.started());
    EXPECT_NE(help.rest_of_output().find("durch Semikolons getrennt"), std::string::npos);
    EXPECT_EQ(help.exit_code(), 0u);
}

}  // namespace
