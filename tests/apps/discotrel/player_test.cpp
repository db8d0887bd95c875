// The player's logic end to end over the scripted fake drive and the built Pelmora.dll: the
// start-up, every control and its conditions, the status poll, the exit steps. The board is
// read back from the command stream the module receives.
#include <gtest/gtest.h>

#include <deque>

#include "apps/discotrel/bound_module.h"
#include "apps/discotrel/player_session.h"
#include "shared/cd_audio/fake_drive.h"
#include "tests/apps/discotrel/board_recorder.h"

using namespace discotrel;
using namespace discotrel_test;
using cd_audio::FakeCdAudio;
using cd_audio::FakeDrive;
using cd_audio::pack_tmsf;

namespace {

// Stands in for the window: it records what the session opens, lists, shows and reports, and hands
// it the queued events, one per wait. With the queue empty, wait_event returns a default-built
// WindowEvent, so a pass with nothing queued still completes.
class FakePlayerPorts : public PlayerPorts {
  public:
    bool opened = false;
    std::vector<std::string> items;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::deque<WindowEvent> events;
    std::vector<std::optional<std::chrono::milliseconds>> waits;  // each pass's time-out

    void open_window() override { opened = true; }
    // Checks an order the session must keep: the window opens before any drive is listed.
    void add_drive(const std::string& root) override {
        EXPECT_TRUE(opened) << "drive added before the window opened";
        items.push_back(root);
    }
    // Each call logs its time-out: nullopt means the pass waited without a bound, and a duration
    // means it was polling.
    WindowEvent wait_event(std::optional<std::chrono::milliseconds> timeout) override {
        waits.push_back(timeout);
        if (events.empty()) return {};
        WindowEvent e = events.front();
        events.pop_front();
        return e;
    }
    void error_box(std::string_view caption, std::string_view text) override {
        boxes.emplace_back(caption, text);
    }
    void close_window() override { closed = true; }
    void report(std::string_view line) override { reports.emplace_back(line); }
    bool closed = false;
    std::vector<std::string> reports;  // the lines for standard error
};

class PlayerTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so ports_ and fake_ exist before session_ takes
    // references to them, while module_ gets its nullptr only after session_ is built. The
    // factory, which loads the built module behind a ForwardingModule and keeps its address in
    // module_, must therefore not run inside the session's constructor. The sleep does nothing, so
    // binding returns at once.
    explicit PlayerTest(std::vector<std::string> roots = {"/dev/cd0", "/dev/cd1"})
        : fake_(std::move(roots)),
          session_(
              *fake_.layer, ports_,
              [this]() -> std::unique_ptr<BoardModule> {
                  auto m =
                      std::make_unique<ForwardingModule>(std::string(PELMORA_DIR) + "/Pelmora.dll");
                  module_ = m.get();
                  return m;
              },
              [](std::chrono::milliseconds) {}) {}

    // The guard skips the disc for NoDrives, which has no drives.
    void SetUp() override {
        // Drive 0: twelve tracks, the third 245 s long. Drive 1: empty.
        if (!fake_.drives.empty()) {
            // Tracks 1 to 4 start at 0, 200, 400 and 645 s, and the disc ends at 11 × 200 + 245 =
            // 2445 s; the expected positions below are seconds × 75 frames.
            std::vector<int> tracks(12, 200);
            tracks[2] = 245;
            fake_.drives[0]->insert_disc(tracks);
        }
    }

    bool start() { return session_.start(); }
    // One pass of the event loop with a control event (the drive list's chosen item given).
    void click(Control control, int chosen = -1) {
        // Buttons pass a chosen index of −1, since they carry no list item.
        ports_.events.push_back({WindowEvent::Kind::Control, control, chosen});
        // When a pass reports the end of the loop, ASSERT_TRUE ends only this helper; the calling
        // test goes on.
        ASSERT_TRUE(session_.pass());
    }
    void passes(int n = 1) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(session_.pass());
    }
    // The status line after each upload since upload number `from`.
    std::vector<std::string> statuses_since(size_t from) const {
        std::vector<std::string> texts;
        // Reading every recorded upload, not just the last board, shows each status that a single
        // click went through, such as the stop before a drive change.
        for (size_t i = from; i < module_->uploads.size(); ++i)
            texts.push_back(status_line(module_->uploads[i]));
        return texts;
    }
    size_t uploads() const { return module_->uploads.size(); }
    // Both read the last uploaded board back through the glyph table; capitals draw lower-case
    // glyphs, so the expected texts are in lower case.
    std::string status() const { return status_line(module_->board); }
    std::string time() const { return time_line(module_->board); }
    FakeDrive& drive(int i) { return *fake_.drives[i]; }
    // 83.5 s becomes 83500 ms; the cast drops any fraction of a millisecond.
    void advance_s(double s) { fake_.clock.advance_ms(static_cast<long long>(s * 1000)); }
    const Player& player() { return session_.player(); }

    FakePlayerPorts ports_;
    FakeCdAudio fake_;
    PlayerSession session_;
    RecordingModule* module_ = nullptr;
};

TEST_F(PlayerTest, StartUpListsTheDrivesShowsTheFrameAndKeepsTheLastDriveCurrent) {
    ASSERT_TRUE(start());
    EXPECT_EQ(ports_.items, (std::vector<std::string>{"/dev/cd0", "/dev/cd1"}));
    EXPECT_TRUE(ports_.boxes.empty());
    EXPECT_EQ(module_->calls, (std::vector<std::string>{"init", "start 0 0"}));
    ASSERT_EQ(uploads(), 1u);
    EXPECT_EQ(module_->lines.size(), 754u) << "the frame alone";
    // The last listed drive is current after start-up, so Start tries /dev/cd1, which holds no
    // disc.
    EXPECT_EQ(session_.drives().root(), "/dev/cd1");
    // "Starten" right after start-up: no drive chosen, no disc ready.
    click(Control::Start);
    EXPECT_EQ(status(), "cannot play /dev/cd1");
    EXPECT_TRUE(drive(1).plays().empty());
}

TEST_F(PlayerTest, ChoosingAnEmptyDriveStopsUsesAndCannotPlay) {
    ASSERT_TRUE(start());
    const size_t before = uploads();
    // One click gives two uploads: the stop status, then the use status.
    click(Control::DriveList, 1);
    EXPECT_EQ(statuses_since(before),
              (std::vector<std::string>{"stop drive /dev/cd1", "use drive /dev/cd1"}));
    EXPECT_FALSE(player().disc_ready());
    click(Control::Start);
    EXPECT_EQ(status(), "cannot play /dev/cd1");
    EXPECT_TRUE(drive(1).plays().empty());
}

TEST_F(PlayerTest, ChoosingADriveWithADiscAndStartingPlaysTrackOne) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    EXPECT_TRUE(player().disc_ready());
    EXPECT_EQ(player().current_track(), 1);
    click(Control::Start);
    EXPECT_EQ(status(), "play track 1 / 12");
    ASSERT_EQ(drive(0).plays().size(), 1u);
    EXPECT_EQ(drive(0).plays()[0].from, 0);
    // The play runs from frame 0 to the end of the disc at 2445 s × 75 = 183375 frames.
    EXPECT_EQ(drive(0).plays()[0].to, (11 * 200 + 245) * 75) << "to the end of the disc";
}

TEST_F(PlayerTest, ButtonsDoNothingUnlessTheirConditionHolds) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    struct Case {
        const char* state;
        std::vector<Control> setup;
        std::vector<Control> idle_buttons;
    };
    // The cases run in order on one session and their setup clicks build on each other: Stop
    // leaves the disc ready, Start then plays, and Start with Pause then pauses. In each state
    // every listed button must leave plays, halts, the playing and paused flags and the status
    // unchanged.
    const std::vector<Case> cases = {
        {"disc ready, not playing",
         {Control::Stop},
         {Control::Next, Control::Previous, Control::Pause, Control::Resume}},
        {"playing", {Control::Start}, {Control::Resume}},
        {"paused",
         {Control::Start, Control::Pause},
         {Control::Next, Control::Previous, Control::Pause}},
    };
    for (const Case& c : cases) {
        for (Control b : c.setup) click(b);
        for (Control b : c.idle_buttons) {
            const char* button = control_place(b).text;
            // Snapshots taken before the click, compared after it.
            const size_t plays = drive(0).plays().size(), halts = drive(0).halts();
            const size_t ups = uploads();
            const bool was_playing = player().playing(), was_paused = player().paused();
            click(b);
            EXPECT_EQ(drive(0).plays().size(), plays) << c.state << " button " << button;
            EXPECT_EQ(size_t(drive(0).halts()), halts) << c.state << " button " << button;
            EXPECT_EQ(player().playing(), was_playing) << c.state << " button " << button;
            EXPECT_EQ(player().paused(), was_paused) << c.state << " button " << button;
            // A poll may update the time line while playing; the status line stays.
            for (const auto& s : statuses_since(ups)) EXPECT_NE(s, "stop drive /dev/cd0");
        }
    }
}

TEST_F(PlayerTest, NextAfterTheLastTrackIsTrackOneAndPreviousOfTrackOneIsTrackOne) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    // Previous on track 1 stays on track 1 and plays it again from frame 0.
    click(Control::Previous);
    EXPECT_EQ(player().current_track(), 1);
    EXPECT_EQ(drive(0).plays().back().from, 0) << "track 1 again from its start";
    for (int t = 2; t <= 12; ++t) click(Control::Next);
    EXPECT_EQ(status(), "play track 12 / 12");
    // Next on track 12 wraps round to track 1.
    click(Control::Next);
    EXPECT_EQ(player().current_track(), 1);
    EXPECT_EQ(status(), "play track 1 / 12");
}

TEST_F(PlayerTest, TheTimeLineShowsSecondsLengthAndTrack) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    click(Control::Next);
    click(Control::Next);
    // Track 3 plays from 400 s; 83.5 s into it the time line shows whole seconds, 83, next to the
    // track length of 245.
    advance_s(83.5);
    passes();
    EXPECT_EQ(time(), "83 / 245   3 / 12");
    EXPECT_EQ(status(), "play track 3 / 12");
}

// The board shows the player's picture after every pass, as when every pass uploaded it;
// it is uploaded only when that picture changed.
TEST_F(PlayerTest, TheBoardIsUploadedWhenThePictureChangesAndShowsItAfterEveryPass) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    // Compares the module's last uploaded board with the session's current pixels; a skipped
    // upload must not leave them different.
    auto board_shows_the_picture = [&] {
        for (int x = 0; x < 128; ++x)
            for (int y = 0; y < 64; ++y)
                if (module_->board[x][y] != (session_.board().pixels().at(x, y) != 0)) return false;
        return true;
    };
    EXPECT_EQ(time(), "0 / 200   1 / 12");
    const size_t first = uploads();
    struct Step {
        double seconds;      // the clock moves on
        size_t new_uploads;  // then one pass
        const char* time_line;
    };
    // The clock steps add up: 0.5 s still shows 0, so no upload; 1.1 s shows 1, one upload; 1.4 s
    // changes nothing; 61.4 s shows 61; 199.9 s shows 199; 200.4 s is 0.4 s into track 2. Four
    // steps change the picture, which gives the four uploads checked after the loop.
    const Step steps[] = {
        {0, 0, "0 / 200   1 / 12"},   {0.5, 0, "0 / 200   1 / 12"},
        {0.6, 1, "1 / 200   1 / 12"}, {0.3, 0, "1 / 200   1 / 12"},
        {60, 1, "61 / 200   1 / 12"}, {138.5, 1, "199 / 200   1 / 12"},
        {0.5, 1, "0 / 200   2 / 12"},  // the disc moved on into track 2 by itself
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.time_line);
        const size_t before = uploads();
        advance_s(step.seconds);
        passes();
        EXPECT_EQ(uploads() - before, step.new_uploads);
        EXPECT_EQ(time(), step.time_line);
        EXPECT_TRUE(board_shows_the_picture());
    }
    EXPECT_EQ(uploads() - first, 4u);
    click(Control::Stop);
    EXPECT_EQ(status(), "stop drive /dev/cd0");
    EXPECT_TRUE(board_shows_the_picture());
}

// Idle the loop sleeps until the user does something; while a track plays it polls often
// enough that each new second reaches the board within one frame.
TEST_F(PlayerTest, TheLoopWaitsForEventsAndPollsWithinAFrameOnlyWhileATrackPlays) {
    using std::chrono::milliseconds;
    ASSERT_TRUE(start());
    auto last_wait = [&] { return ports_.waits.back(); };
    // polled holds when the pass's time-out lies in (0, 16] ms.
    auto polled = [&] {
        passes();
        const auto w = last_wait();
        return w && *w > milliseconds(0) && *w <= milliseconds(16);
    };
    passes();
    EXPECT_FALSE(last_wait()) << "idle: no time-out";
    click(Control::DriveList, 0);
    EXPECT_FALSE(last_wait());
    click(Control::Start);
    EXPECT_TRUE(polled());
    click(Control::Pause);
    // wait_event is called before the event is handled, so the time-out logged in the pass that
    // paused was chosen while the track still played; only the next pass waits without a bound.
    EXPECT_TRUE(last_wait()) << "the pass that paused was polling";
    passes();
    EXPECT_FALSE(last_wait()) << "paused: nothing to poll";
    click(Control::Resume);
    EXPECT_TRUE(polled());
    advance_s(300);  // resumed play ends at the start of track 2
    // The first pass finds that the play ended; the pass after it is the first to wait without a
    // time-out.
    passes();
    EXPECT_FALSE(player().playing());
    passes();
    EXPECT_FALSE(last_wait()) << "the play ended";
    // A test or a benchmark may bound each wait.
    ASSERT_TRUE(session_.pass(milliseconds(3)));
    EXPECT_EQ(last_wait(), milliseconds(3));
}

TEST_F(PlayerTest, PauseKeepsTheBoardAndResumePlaysToTheNextTrackStart) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    click(Control::Next);
    click(Control::Next);  // track 3 starts at 400 s
    // 10.2 s into track 3 is 10 s and 0.2 × 75 = 15 frames, the position the pause saves as track
    // 3, 0:10, frame 15.
    advance_s(10.2);
    passes();
    const auto board = module_->board;
    const size_t ups = uploads();
    click(Control::Pause);
    EXPECT_TRUE(player().paused());
    advance_s(5);
    passes(3);
    EXPECT_EQ(uploads(), ups) << "nothing is drawn while paused";
    EXPECT_EQ(module_->board, board);
    EXPECT_EQ(session_.drives().saved_pause_position(), pack_tmsf(3, 0, 10, 15));

    click(Control::Resume);
    EXPECT_FALSE(player().paused());
    EXPECT_EQ(session_.drives().saved_pause_position(), 0u);
    const auto& resumed = drive(0).plays().back();
    // (400 + 10) × 75 + 15 = 30765 frames; the end is the start of track 4, 645 × 75 = 48375.
    EXPECT_EQ(resumed.from, (400 + 10) * 75 + 15);
    EXPECT_EQ(resumed.to, (400 + 245) * 75) << "to the start of track 4";
    // 300 s runs far past the start of track 4, so the play ends and the board shows the stop.
    advance_s(300);
    passes();
    EXPECT_EQ(status(), "stop drive /dev/cd0");
    EXPECT_FALSE(player().playing());
}

TEST_F(PlayerTest, ResumeInTheLastTrackRunsToTheEndOfTheDisc) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    click(Control::Previous);
    click(Control::Previous);  // stays track 1
    // 11 Nexts from track 1 reach track 12, whose resumed play runs to the end of the disc, 2445 ×
    // 75.
    for (int i = 0; i < 11; ++i) click(Control::Next);
    click(Control::Pause);
    click(Control::Resume);
    EXPECT_EQ(drive(0).plays().back().to, (11 * 200 + 245) * 75);
}

TEST_F(PlayerTest, StartWhilePausedPlaysTheCurrentTrackFromItsStart) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    click(Control::Next);
    advance_s(20);
    click(Control::Pause);
    // Start during a pause plays the current track, here track 2, from its start at 200 × 75 =
    // 15000 frames and clears the pause.
    click(Control::Start);
    EXPECT_FALSE(player().paused());
    EXPECT_TRUE(player().playing());
    EXPECT_EQ(drive(0).plays().back().from, 200 * 75);
    EXPECT_EQ(status(), "play track 2 / 12");
}

TEST_F(PlayerTest, PlayingOnIntoTheNextTrackKeepsTheChosenTrack) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    click(Control::Next);
    click(Control::Next);
    advance_s(250);  // 5 s into track 4
    passes();
    // The time line follows the track the disc is in, 650 − 645 = 5 s into track 4. The status and
    // current_track keep track 3 until a control moves them, and Next then goes to track 4 at 645
    // × 75.
    EXPECT_EQ(time(), "5 / 200   4 / 12");
    EXPECT_EQ(status(), "play track 3 / 12");
    EXPECT_EQ(player().current_track(), 3);
    click(Control::Next);
    EXPECT_EQ(status(), "play track 4 / 12");
    EXPECT_EQ(drive(0).plays().back().from, (600 + 45) * 75);
}

TEST_F(PlayerTest, TheEndOfTheDiscStopsAndKeepsTheTimeLine) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    for (int i = 0; i < 11; ++i) click(Control::Next);
    // Track 12 starts at 2245 s. At 199.4 s into it the line shows 199; one more second passes its
    // 200 s end, so the play stops, current_track becomes 0 and the time line keeps its last text.
    advance_s(199.4);
    passes();
    EXPECT_EQ(time(), "199 / 200   12 / 12");
    advance_s(1);
    passes();
    EXPECT_EQ(status(), "stop drive /dev/cd0");
    EXPECT_EQ(time(), "199 / 200   12 / 12");
    EXPECT_EQ(player().current_track(), 0);
    EXPECT_TRUE(player().disc_ready());
}

TEST_F(PlayerTest, ATrayOpenedByHandDuringPlayCannotPlay) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    drive(0).open_by_hand();
    // The pass after the tray was opened by hand finds the play gone and shows cannot play, while
    // disc_ready stays true.
    passes();
    EXPECT_EQ(status(), "cannot play /dev/cd0");
    EXPECT_FALSE(player().playing());
    EXPECT_TRUE(player().disc_ready());
}

TEST_F(PlayerTest, OpenAndCloseTheTray) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    size_t before = uploads();
    // OpenTray stops first and then ejects, giving two uploads, and the disc is no longer ready.
    click(Control::OpenTray);
    EXPECT_EQ(statuses_since(before),
              (std::vector<std::string>{"stop drive /dev/cd0", "eject drive /dev/cd0"}));
    EXPECT_TRUE(drive(0).tray_open());
    EXPECT_FALSE(drive(0).running());
    EXPECT_FALSE(player().disc_ready());
    click(Control::Start);
    EXPECT_EQ(status(), "cannot play /dev/cd0");

    before = uploads();
    // CloseTray also stops before closing; reading the disc again makes track 1 current.
    click(Control::CloseTray);
    EXPECT_EQ(statuses_since(before),
              (std::vector<std::string>{"stop drive /dev/cd0", "close drive /dev/cd0"}));
    EXPECT_FALSE(drive(0).tray_open());
    EXPECT_TRUE(player().disc_ready());
    EXPECT_EQ(player().current_track(), 1);
}

TEST_F(PlayerTest, CloseWhileTheDriveStillLoadsLeavesNoDiscUntilChosenAgain) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::OpenTray);
    drive(0).loading(1);
    // With the drive still loading when the tray closes, no disc is found; choosing the drive
    // again reads it once more and finds the disc.
    click(Control::CloseTray);
    EXPECT_FALSE(player().disc_ready());
    click(Control::DriveList, 0);
    EXPECT_TRUE(player().disc_ready());
}

TEST_F(PlayerTest, StopKeepsTheDiscReady) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    click(Control::Stop);
    EXPECT_EQ(status(), "stop drive /dev/cd0");
    EXPECT_FALSE(drive(0).running());
    EXPECT_TRUE(player().disc_ready());
    // Stop sets current_track back to 0; a later Start begins again at track 1.
    EXPECT_EQ(player().current_track(), 0);
    click(Control::Start);
    EXPECT_EQ(status(), "play track 1 / 12");
}

// The list held the focus during play: the click on a button first takes it away, which
// runs the list's action before the button's.
TEST_F(PlayerTest, AFocusChangeOfTheListStopsThePlayBeforeTheButton) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    click(Control::Next);
    click(Control::DriveList, 0);  // focus lost
    // The list's action runs as a fresh choice: the play stops, the current track goes back to 1
    // and the status reads use drive.
    EXPECT_FALSE(player().playing());
    EXPECT_EQ(player().current_track(), 1);
    EXPECT_EQ(status(), "use drive /dev/cd0");
    const size_t plays = drive(0).plays().size();
    // Without a play, Next and Pause start nothing.
    click(Control::Next);
    click(Control::Pause);
    EXPECT_EQ(drive(0).plays().size(), plays);
    click(Control::DriveList, 0);
    click(Control::Start);
    EXPECT_EQ(status(), "play track 1 / 12");
}

TEST_F(PlayerTest, ClosingTheWindowStopsEveryDrive) {
    drive(1).insert_disc({60, 60});
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);
    click(Control::Start);
    // The second drive plays too (opened shareable, another program started it).
    ASSERT_TRUE(fake_.layer->play(2, pack_tmsf(1, 0, 0, 0), std::nullopt));
    ASSERT_TRUE(drive(1).running());
    ports_.events.push_back({WindowEvent::Kind::Close});
    // A Close event ends the loop: pass returns false but leaves the drives running. finish runs
    // the exit steps, which halt both drives, including the one the player did not start.
    EXPECT_FALSE(session_.pass());
    EXPECT_TRUE(drive(0).running()) << "the exit steps come after the loop";
    session_.finish();
    EXPECT_FALSE(drive(0).running());
    EXPECT_FALSE(drive(1).running());
}

class NoDrives : public PlayerTest {
  protected:
    // No roots at all: the base SetUp inserts no disc and start-up fails.
    NoDrives() : PlayerTest({}) {}
};

TEST_F(NoDrives, StartUpShowsTheInitAudioCdBoxAndNeverLoadsTheModule) {
    EXPECT_FALSE(start());
    EXPECT_TRUE(ports_.opened) << "the window is open while the box shows";
    ASSERT_EQ(ports_.boxes.size(), 1u);
    EXPECT_EQ(ports_.boxes[0].first, "Fehler");
    EXPECT_EQ(ports_.boxes[0].second,
              "Konnte Discotrel v1.00 nicht starten\r\n'InitAudioCD()' ist fehlgeschlagen");
    // The factory never ran, so module_ keeps its nullptr.
    EXPECT_EQ(module_, nullptr);
}

class ManyRoots : public PlayerTest {
  protected:
    ManyRoots()
        : PlayerTest({"/r0", "/r1", "/r2", "/r3", "/r4", "/r5", "/r6", "/r7", "/r8", "/r9", "/r10",
                      "/r11", "/r12"}) {}
};

TEST_F(ManyRoots, RootsThatAreNoCdDrivesAreSkippedAndTenAreKept) {
    // Root /r1 is not a CD drive. Of the rest only the first ten, /r0 and /r2 to /r10, are listed,
    // and the last of them is current.
    fake_.drives[1]->is_cd = false;
    ASSERT_TRUE(start());
    EXPECT_EQ(ports_.items, (std::vector<std::string>{"/r0", "/r2", "/r3", "/r4", "/r5", "/r6",
                                                      "/r7", "/r8", "/r9", "/r10"}));
    EXPECT_EQ(session_.drives().root(), "/r10");
}

// A disc image among the drives, under a path far longer than the status line: the status
// texts show its file name, cut where it is still too long, and never reach the frame.
class ImageDrives : public PlayerTest {
  protected:
    static constexpr const char* kImage = "/home/someone/Music/Compilations/broken-sheet.cue";
    static constexpr const char* kWhy = "cannot be played: its file broken-sheet.bin is missing";
    ImageDrives() : PlayerTest({"/dev/cd0", kImage}) {}
    void SetUp() override {
        PlayerTest::SetUp();
        // Drive 1 is the image that gives kWhy when it is read.
        drive(1).insert_unplayable(kWhy);
    }
    // Every dot of the status line's box that lies outside the cells a text may use: the first
    // column of the box and the columns after the 20th cell, where a longer text would run
    // into the frame (or, from the 22nd character on, wrap onto its left edge).
    static int dots_outside_the_cells(const Board& b) {
        // Counts the lit dots in every row of the box, in the columns left of text_x and in those
        // from the right edge of the 20th cell to the end of the box.
        int lit = 0;
        const BoardLine& l = kStatusLine;
        // last is one past the 20th cell's rightmost dot: that cell's left edge plus the glyph's
        // width.
        const int last =
            l.text_x + (line_cells(l) - 1) * glyphs::kCellWidth + glyphs::kGlyphColumns;
        for (int y = l.box_y; y < l.box_y + l.box_height; ++y) {
            for (int x = l.box_x; x < l.text_x; ++x) lit += b[x][y];
            for (int x = last; x < l.box_x + l.box_width; ++x) lit += b[x][y];
        }
        return lit;
    }
};

// The 20 cells from x = 3 end inside the box; a 21st would not.
static_assert(line_cells(kStatusLine) == 20);
// The 20th cell's right edge stays inside the box; the 21st cell's would cross it.
static_assert(kStatusLine.text_x + 19 * glyphs::kCellWidth + glyphs::kGlyphColumns <=
              kStatusLine.box_x + kStatusLine.box_width);
static_assert(kStatusLine.text_x + 20 * glyphs::kCellWidth + glyphs::kGlyphColumns >
              kStatusLine.box_x + kStatusLine.box_width);

TEST(StatusText, FitsTheLineShowingAFileNameForALongPath) {
    struct Case {
        const char* prefix;
        const char* root;
        const char* shown;
    };
    // A root that fits after the prefix is shown whole. Otherwise only the part after the last
    // slash or backslash is shown; if that is still too long, it loses its ending, and if it is
    // longer still, its start is cut and closed with "..". The result is at most 20 characters:
    // "Cannot Play " takes 12, leaving 8 for "broken..". An empty root leaves the prefix as it is.
    const std::vector<Case> cases = {
        {"Cannot Play ", "/dev/sr0", "Cannot Play /dev/sr0"},     // as it is: fits
        {"Cannot Play ", "/dev/sr10", "Cannot Play sr10"},        // one too many
        {"Use Drive ", "/cds/album.cue", "Use Drive album.cue"},  // the file name fits
        {"Cannot Play ", "/cds/album.cue", "Cannot Play album"},  // without its ending
        {"Cannot Play ", "/home/someone/Music/broken-sheet.cue", "Cannot Play broken.."},
        {"Eject Drive ", "discs/no-slash-here-at-all.cue", "Eject Drive no-sla.."},
        {"Stop Drive ", "", "Stop Drive "},
        // A Windows path: its folders end at backslashes; a drive's root fits as it is.
        {"Use Drive ", R"(C:\Users\someone\cds\album.cue)", "Use Drive album.cue"},
        {"Cannot Play ", R"(C:\cds\album.cue)", "Cannot Play album"},
        {"Cannot Play ", R"(D:\)", R"(Cannot Play D:\)"},
    };
    for (const Case& c : cases) {
        const std::string shown = status_text(c.prefix, c.root);
        EXPECT_EQ(shown, c.shown) << c.prefix << c.root;
        EXPECT_LE(shown.size(), size_t(line_cells(kStatusLine))) << shown;
    }
}

TEST_F(ImageDrives, AnImageThatCannotPlaySaysWhyWhenPickedAndStartedAndFitsTheBoard) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(ports_.reports.empty()) << "the drive was not looked at yet";
    const size_t before = uploads();
    click(Control::DriveList, 1);
    // Picking the image gives three statuses, each cut to 20 cells: 11 + 9 characters for "stop
    // drive broken-.." and 10 + 10 for "use drive broken-s..". The reason goes to standard error
    // once, as the full path, a colon and kWhy.
    EXPECT_EQ(statuses_since(before),
              (std::vector<std::string>{"stop drive broken-..", "use drive broken-s..",
                                        "cannot play broken.."}));
    EXPECT_FALSE(player().disc_ready());
    const std::string line = std::string(kImage) + ": " + kWhy;
    EXPECT_EQ(ports_.reports, std::vector<std::string>{line});
    // None of these uploads may put a dot outside the 20 cells.
    for (size_t i = before; i < uploads(); ++i)
        EXPECT_EQ(dots_outside_the_cells(module_->uploads[i]), 0) << "upload " << i;

    click(Control::Start);
    EXPECT_EQ(status(), "cannot play broken..");
    // Start reads the drive again and reports the same line a second time.
    EXPECT_EQ(ports_.reports, (std::vector<std::string>{line, line}));
    EXPECT_EQ(dots_outside_the_cells(module_->board), 0);
    EXPECT_TRUE(drive(1).plays().empty());

    // The tray closed again on the same broken image: read anew, found broken again.
    click(Control::CloseTray);
    // Closing the tray reads it a third time.
    EXPECT_EQ(status(), "cannot play broken..");
    EXPECT_EQ(ports_.reports.size(), 3u);
}

TEST_F(ImageDrives, DrivesThatCannotTellWhySayNothingOnStandardError) {
    ASSERT_TRUE(start());
    click(Control::DriveList, 0);  // a disc
    click(Control::Start);
    click(Control::Stop);
    drive(0).remove_disc();  // a real drive, empty: not ready, with no reason to give
    click(Control::DriveList, 0);
    EXPECT_EQ(status(), "use drive /dev/cd0");
    click(Control::Start);
    EXPECT_EQ(status(), "cannot play /dev/cd0");
    // An empty real drive gives no reason, so neither the choice nor Start reports anything.
    EXPECT_TRUE(ports_.reports.empty());
    // The broken image mended and its tray closed: it plays, and has nothing to report.
    click(Control::DriveList, 1);
    // Choosing the broken image reports once.
    ASSERT_EQ(ports_.reports.size(), 1u);
    drive(1).insert_disc({60});
    click(Control::OpenTray);
    click(Control::CloseTray);
    // Once a playable disc is in drive 1 and its tray has opened and closed, the drive is ready
    // and adds no report.
    EXPECT_TRUE(player().disc_ready());
    EXPECT_EQ(ports_.reports.size(), 1u);
}

TEST(PlayerSessionBinding, EachBindingFailureShowsItsBoxAndEnds) {
    struct Case {
        const char* name;
        bool loads;
        std::string info, start;
        std::string text;
    };
    const std::string good = "Vantrel\tLCD-Matrix-Board-Program\t0\t0\t2\t0\t13516878";
    // The cases cover a missing library (the factory returns null), a card id that does not match,
    // and a start that answers error. In each, run returns 0 after one error box and closes the
    // window. The drive list is already filled, so the drives are listed before the module is
    // bound.
    const std::vector<Case> cases = {
        {"missing library", false, good, "ready",
         "Konnte Pelmora Library nicht \xF6"
         "ffnen\r\nDatei nicht gefunden '.\\Pelmora.dll'"},
        {"wrong card", true, "Vantrel\tX\t0\t0\t2\t0\t1351687", "ready",
         "Konnte Pelmora Library nicht includieren\r\nCard-ID ist nicht '13516878'"},
        {"start error", true, good, "error",
         "Konnte Pelmora Library nicht starten\r\nKonnte Thread nicht starten"},
    };
    for (const Case& c : cases) {
        FakeCdAudio fake({"/dev/cd0"});
        FakePlayerPorts ports;
        PlayerSession session(
            *fake.layer, ports,
            [&]() -> std::unique_ptr<BoardModule> {
                if (!c.loads) return nullptr;
                auto m = std::make_unique<RecordingModule>();
                m->info = c.info;
                m->start_answer = c.start;
                return m;
            },
            [](auto) {});
        EXPECT_EQ(session.run(), 0) << c.name;
        EXPECT_TRUE(ports.closed) << c.name;
        ASSERT_EQ(ports.boxes.size(), 1u) << c.name;
        EXPECT_EQ(ports.boxes[0].first, "Fehler");
        EXPECT_EQ(ports.boxes[0].second, c.text) << c.name;
        EXPECT_EQ(ports.items, std::vector<std::string>{"/dev/cd0"}) << c.name;
    }
}

}  // namespace
