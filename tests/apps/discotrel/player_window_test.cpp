// The player's real window under Xvfb: its place, size and title, buttons clicked and the
// drive list used through XTEST, the focus edge case, the board read back (from the module's
// X window when it has one, else from the command stream). And the program itself as a child
// process: its failure boxes, its own folder searched first for Pelmora.dll, its exit, and what
// it says on standard error about the disc images named to it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "apps/discotrel/player_session.h"
#include "apps/discotrel/ui/discotrel_ports.h"
#include "shared/cd_audio/fake_drive.h"
#include "tests/apps/discotrel/board_recorder.h"
#include "tests/platform/cd_audio/disc_image.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/started_child.h"
#include "tools/x_session/x_session.h"

// clang-format off
// Last: Xlib defines names such as None and Status as macros.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xutil.h>  // the size hints
// clang-format on

extern char** environ;

using namespace discotrel;
using namespace discotrel_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTitle = "Discotrel v1.00";

class X11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!x_.connected()) GTEST_SKIP() << "needs an X display (ctest runs these under Xvfb)";
    }
    x_session::XSession x_;
};

// ---- The window in this process, over fake drives and the built Pelmora.dll ----

// "/dev/cd0" … as many roots as asked for.
std::vector<std::string> drive_roots(int count) {
    std::vector<std::string> roots;
    for (int i = 0; i < count; ++i) roots.push_back("/dev/cd" + std::to_string(i));
    return roots;
}

// Runs with the number of drives as its parameter; each holds a disc of 12 tracks, and the
// last drive found is the current one after start-up.
class PlayerWindowTest : public X11Test, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        X11Test::SetUp();
        if (!x_.connected()) return;
        for (auto& drive : fake_.drives) drive->insert_disc(std::vector<int>(12, 200));
        session_ = std::make_unique<PlayerSession>(
            *fake_.layer, ports_,
            [this]() -> std::unique_ptr<BoardModule> {
                auto m = std::make_unique<ForwardingModule>(pelmora_);
                module_ = m.get();
                return m;
            },
            [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); });
        ASSERT_TRUE(session_->start());
        window_ = static_cast<Window>(ports_.window()->native_id());
        ASSERT_NE(window_, 0u);
        // Until the window is mapped, clicks go nowhere.
        ASSERT_TRUE(pump_until([&] { return x_.viewable(window_); }));
        pump_for(100ms);
    }

    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            if (!session_->pass(10ms)) return false;
        }
        return done();
    }
    void pump_for(std::chrono::milliseconds d) {
        const auto end = std::chrono::steady_clock::now() + d;
        while (std::chrono::steady_clock::now() < end) session_->pass(10ms);
    }
    // Clicks a control of the player window at its middle and lets the player handle it.
    void click_control(Control control) {
        const ControlPlace& c = control_place(control);
        x_.click(kWindowX + c.x + c.width / 2, kWindowY + c.y + c.height / 2);
        pump_for(150ms);
    }
    std::string status() const { return status_line(module_->board); }
    // The root of the drive that is current after start-up.
    std::string last_root() const { return fake_.layer->drive_roots().back(); }

    const std::string pelmora_ = std::string(PELMORA_DIR) + "/Pelmora.dll";
    cd_audio::FakeCdAudio fake_{drive_roots(GetParam())};
    DiscotrelPorts ports_;
    std::unique_ptr<PlayerSession> session_;
    RecordingModule* module_ = nullptr;
    Window window_ = 0;
};

TEST_P(PlayerWindowTest, PlaceSizeTitleAndControls) {
    ASSERT_TRUE(x_.exists(window_));
    const x_session::Rect g = x_.geometry(window_);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 280);
    EXPECT_EQ(g.width, 513);
    EXPECT_EQ(g.height, 50);
    EXPECT_EQ(x_.title(window_), kTitle);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(x_.display(), window_, &hints, &supplied));
    EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(hints.min_width, hints.max_width) << "the window cannot be resized";
    EXPECT_EQ(hints.min_height, hints.max_height);
}

// The player window as plain FLTK draws it with the control table's own texts, read back from
// the X server: a window made here, away from the player's, with the same widgets.
picture::RgbPicture reference_picture(const x_session::XSession& x) {
    Fl_Window reference(600, 600, kWindowWidth, kWindowHeight);
    for (const ControlPlace& c : kControls) {
        if (c.kind == ControlKind::DriveList)
            new Fl_Choice(c.x, c.y, c.width, c.height);
        else
            new Fl_Button(c.x, c.y, c.width, c.height, c.text);
    }
    reference.end();
    reference.show();
    const Window w = fl_xid(&reference);
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (!x.viewable(w) && std::chrono::steady_clock::now() < end) Fl::wait(0.01);
    for (int i = 0; i < 20; ++i) Fl::wait(0.005);
    Fl::flush();
    picture::RgbPicture picture = x.capture(w);
    reference.hide();
    Fl::flush();
    return picture;
}

// Every button shows its own text, pixel for pixel as an FLTK button with that text, however
// many drives the list holds.
TEST_P(PlayerWindowTest, EveryButtonShowsItsLabel) {
    const picture::RgbPicture seen = x_.capture(window_);
    ASSERT_FALSE(seen.empty());
    const picture::RgbPicture expected = reference_picture(x_);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(seen.width, expected.width);
    ASSERT_EQ(seen.height, expected.height);
    for (const ControlPlace& c : kControls) {
        if (c.kind != ControlKind::Button) continue;
        int differing = 0;
        for (int y = c.y; y < c.y + c.height; ++y)
            for (int x = c.x; x < c.x + c.width; ++x)
                differing += seen.at(x, y) != expected.at(x, y);
        EXPECT_EQ(differing, 0) << "button \"" << c.text << "\" with " << GetParam() << " drives";
    }
}

TEST_P(PlayerWindowTest, ClickedButtonsAndTheDriveListDriveThePlayer) {
    click_control(Control::Start);  // nothing chosen yet
    EXPECT_EQ(status(), "cannot play " + last_root());

    // Choose the drive: open the list, move to the first item, take it.
    const ControlPlace& list = control_place(Control::DriveList);
    x_.click(list.x + list.width / 2, kWindowY + list.y + list.height / 2);
    x_.key("Down");
    x_.key("Return");
    ASSERT_TRUE(pump_until([&] { return session_->player().disc_ready(); }));
    pump_for(100ms);
    EXPECT_EQ(status(), "use drive /dev/cd0");

    // The list holds the focus now. A click on "Neckster" first takes it away, which runs
    // the list's action (stop, the chosen drive again), so "Neckster" finds nothing playing.
    const size_t plays = fake_.drives[0]->plays().size();
    const size_t halts = fake_.drives[0]->halts();
    const size_t shown = module_->uploads.size();
    click_control(Control::Next);
    EXPECT_EQ(module_->uploads.size(), shown + 2) << "Stop Drive, Use Drive";
    EXPECT_EQ(status(), "use drive /dev/cd0");
    EXPECT_FALSE(session_->player().playing());
    EXPECT_EQ(fake_.drives[0]->plays().size(), plays);
    EXPECT_EQ(size_t(fake_.drives[0]->halts()), halts) << "nothing was playing to stop";
    EXPECT_EQ(session_->player().current_track(), 1);

    // A button holds the focus now: "Starten" plays track 1, "Neckster" then track 2.
    click_control(Control::Start);
    EXPECT_EQ(status(), "play track 1 / 12");
    click_control(Control::Next);
    EXPECT_EQ(status(), "play track 2 / 12");
    EXPECT_EQ(fake_.drives[0]->plays().size(), plays + 2);

    fake_.clock.advance_ms(83'000);
    pump_for(100ms);
    EXPECT_EQ(time_line(module_->board), "83 / 200   2 / 12");
}

TEST_P(PlayerWindowTest, TheBoardShowsTheFrameAndTheTexts) {
    click_control(Control::Start);
    ASSERT_EQ(status(), "cannot play " + last_root());
    // The module's own window, if it has one on this display.
    auto module = load_board_module(pelmora_);
    ASSERT_TRUE(module);
    const auto& binding = static_cast<BoundModule&>(*module).binding();
    const Window board =
        std::strtoul(vantrel::ModuleBinding::call(binding.window).c_str(), nullptr, 10);
    const x_session::Rect g = board ? x_.geometry(board) : x_session::Rect{};
    if (g.width < 128) {
        // No X window for the board (headless module): the stream is what it shows. The
        // frame is lit, the field above the status line dark.
        std::printf("board read back from the command stream (the module has no X window)\n");
        const Board& b = module_->board;
        for (int x = 0; x < 128; ++x)
            for (int y = 0; y < 53; ++y) {
                const bool frame = x < 2 || x > 125 || y < 2;
                ASSERT_EQ(b[x][y], frame) << x << "," << y;
            }
        return;
    }
    std::printf("board read back from the module's X window\n");
    // Each dot is a 3 × 3 square at (4x + 1, 4y + 1) of a 513 × 257 picture, scaled to the
    // window; a dot is lit when its middle is nearer the dot colour than the background.
    auto board_on_screen = [&] {
        pump_for(300ms);
        const picture::RgbPicture image = x_.capture(board);
        Board seen{};
        if (image.empty()) return seen;
        for (int x = 0; x < 128; ++x)
            for (int y = 0; y < 64; ++y) {
                const int px = int((4 * x + 2) * double(g.width) / 513.0);
                const int py = int((4 * y + 2) * double(g.height) / 257.0);
                const std::uint32_t p = image.at(px, py);
                const int r = int(p >> 16 & 0xff), gr = int(p >> 8 & 0xff), bl = int(p & 0xff);
                const int to_dot = std::abs(r - 31) + std::abs(gr - 43) + std::abs(bl - 23);
                const int to_bg = std::abs(r - 140) + std::abs(gr - 166) + std::abs(bl - 106);
                seen[x][y] = to_dot < to_bg;
            }
        return seen;
    };
    // The board on the screen is the player's own picture, dot for dot.
    auto shows_the_players_picture = [&](const Board& seen) {
        for (int x = 0; x < 128; ++x)
            for (int y = 0; y < 64; ++y)
                if (seen[x][y] != (session_->board().pixels().at(x, y) != 0)) return false;
        return true;
    };
    Board seen = board_on_screen();
    EXPECT_EQ(status_line(seen), "cannot play " + last_root());
    EXPECT_TRUE(shows_the_players_picture(seen));
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 64; ++y) ASSERT_EQ(seen[x][y], module_->board[x][y]) << x << "," << y;

    // While a track plays, with the seconds moving on.
    session_->player().control(Control::DriveList, 0);
    session_->player().control(Control::Start);
    for (const long long ms : {0LL, 83'400LL, 700LL}) {
        fake_.clock.advance_ms(ms);
        seen = board_on_screen();
        EXPECT_EQ(status_line(seen), "play track 1 / 12");
        EXPECT_TRUE(shows_the_players_picture(seen)) << time_line(seen);
    }
    EXPECT_EQ(time_line(seen), "84 / 200   1 / 12");
}

TEST_P(PlayerWindowTest, TheCloseBoxEndsTheLoopAndTheExitStopsTheDrive) {
    // A click on the list opens it and Escape closes it again; both wait in the server until
    // the player's loop reads them, as the open list runs a loop of its own.
    const ControlPlace& list = control_place(Control::DriveList);
    x_.click(list.x + list.width / 2, kWindowY + list.y + list.height / 2);
    x_.key("Escape");
    pump_for(200ms);
    click_control(Control::Start);  // no item chosen: the last drive plays
    ASSERT_TRUE(fake_.drives.back()->running());
    x_.close_request(window_);
    EXPECT_FALSE(pump_until([] { return false; }, 2s)) << "the loop did not end";
    session_->finish();
    for (const auto& drive : fake_.drives) EXPECT_FALSE(drive->running());
}

INSTANTIATE_TEST_SUITE_P(Drives, PlayerWindowTest, ::testing::Values(2, 10),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Drives";
                         });

// ---- The program as a child process ----

class ProgramTest : public X11Test {
  protected:
    void SetUp() override {
        X11Test::SetUp();
        if (!x_.connected()) return;
        fs::copy_file(std::string(PELMORA_DIR) + "/discotrel", folder_ / "discotrel");
        image_ = write_cue_bin_image(folder_ / "disc", {2, 2});
        log_ = folder_ / "module.log";
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        X11Test::TearDown();
    }
    void put_module(const std::string& file) { fs::copy_file(file, folder_ / "Pelmora.dll"); }
    void run(std::vector<std::string> args, std::vector<std::string> env_extra) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("DISCOTREL_", 0) == 0 || v.rfind("LD_LIBRARY_PATH=", 0) == 0) continue;
            env.push_back(v);
        }
        env.push_back("DISCOTREL_FAKE_LOG=" + log_.string());
        env.push_back("DISCOTREL_PCM=null");
        env.insert(env.end(), env_extra.begin(), env_extra.end());
        args.insert(args.begin(), (folder_ / "discotrel").string());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    }
    // The exit code, or -1 if the program did not end in time.
    int wait_exit(std::chrono::seconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    std::vector<std::string> module_log() const {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    // A failure box appears beside the player window; closing it ends the program with 0.
    void expect_failure_box() {
        const Window box = x_.wait_for_window("Fehler");
        ASSERT_NE(box, 0u) << "no box with the caption Fehler";
        EXPECT_FALSE(x_.windows_titled(kTitle).empty()) << "the player window is open";
        x_.close_request(box);
        EXPECT_EQ(wait_exit(), 0);
    }

    test_support::ScratchFolder scratch_{"discotrel-run"};
    const fs::path& folder_ = scratch_.path();
    fs::path log_;
    std::string image_;
    pid_t pid_ = -1;
};

TEST_F(ProgramTest, WithoutDrivesTheInitAudioCdBoxEndsItBeforeTheModuleLoads) {
    put_module(std::string(FAKE_MODULE_DIR) + "/fake_good.so");
    run({}, {});
    expect_failure_box();
    EXPECT_TRUE(module_log().empty()) << "the module was called";
}

TEST_F(ProgramTest, AMissingLibraryShowsTheBox) {
    run({image_}, {});
    expect_failure_box();
}

TEST_F(ProgramTest, ModulesThatFailTheChecksShowTheBoxAndGetNoFurtherCall) {
    struct Case {
        const char* file;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"fake_wrong_card.so", {"init"}},
        {"fake_six_fields.so", {"init"}},
        {"fake_start_error.so", {"init", "start 0 0"}},
    };
    for (const Case& c : cases) {
        fs::remove(folder_ / "Pelmora.dll");
        fs::remove(log_);
        put_module(std::string(FAKE_MODULE_DIR) + "/" + c.file);
        run({image_}, {});
        expect_failure_box();
        EXPECT_EQ(module_log(), c.calls) << c.file;
    }
}

// The program's own folder comes first, before the library path that holds the real module;
// the disc image comes from the environment.
TEST_F(ProgramTest, OwnFolderFirstThenTheFrameAndTheCloseBox) {
    put_module(std::string(FAKE_MODULE_DIR) + "/fake_good.so");
    run({}, {"LD_LIBRARY_PATH=" + std::string(PELMORA_DIR), "DISCOTREL_IMAGES=" + image_});
    const Window w = x_.wait_for_window(kTitle);
    ASSERT_NE(w, 0u);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (module_log().size() < 2 + 754 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    const auto log = module_log();
    ASSERT_EQ(log.size(), 2u + 754u) << "init, start and the frame's upload";
    EXPECT_EQ(log[0], "init");
    EXPECT_EQ(log[1], "start 0 0");
    EXPECT_EQ(log[2], "setcommand ClearMatrixArray");
    EXPECT_EQ(log.back(), "setcommand UpdateMatrixBoard");
    EXPECT_TRUE(x_.windows_titled("Fehler").empty());
    x_.close_request(w);
    EXPECT_EQ(wait_exit(), 0);
    const auto after = module_log();
    EXPECT_EQ(std::count(after.begin(), after.end(), "stop"), 0) << "the player never calls stop";
}

// ---- Disc images named on the command line that the player cannot take ----

// The program with standard error on the output pipe, read line by line, started in the
// folder of the test's images; DISCOTREL_IMAGES unset, silent playback, the fake module's
// calls logged.
class NamedImagesTest : public ProgramTest {
  protected:
    void start(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"/bin/sh",
                                         "-c",
                                         "exec \"$@\" 2>&1",
                                         "sh",
                                         "/usr/bin/env",
                                         "-u",
                                         "DISCOTREL_IMAGES",
                                         "DISCOTREL_PCM=null",
                                         "DISCOTREL_FAKE_LOG=" + log_.string(),
                                         (folder_ / "discotrel").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        // In the folder of the broken images; a sheet's files are looked for beside it.
        child_ = test_support::start_child(argv, bad_.string());
        ASSERT_TRUE(child_);
        output_.emplace(*child_);
    }
    // The next n lines (fewer when the output ends or stalls for the limit).
    std::vector<std::string> lines(size_t n, std::chrono::milliseconds limit = 10s) {
        std::vector<std::string> got;
        while (got.size() < n) {
            auto line = output_->next(limit);
            if (!line) break;
            got.push_back(*line);
        }
        return got;
    }
    // The player runs as usual: its window is up and the board shows the frame; no box.
    void expect_started() {
        window_ = x_.wait_for_window(kTitle);
        ASSERT_NE(window_, 0u) << "the player window did not open";
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (module_log().size() < 2 + 754 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(module_log().size(), 2u + 754u) << "init, start and the frame's upload";
        EXPECT_TRUE(x_.windows_titled("Fehler").empty());
    }
    void close_and_expect_exit() {
        x_.close_request(window_);
        EXPECT_EQ(child_->wait_for_exit(10s), 0);
    }
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = bad_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    fs::path bad_ = [this] {
        fs::create_directories(folder_ / "bad");
        return folder_ / "bad";
    }();
    test_support::StartedChild child_;
    std::optional<test_support::OutputLines> output_;
    Window window_ = 0;
};

TEST_F(NamedImagesTest, EachOneItCannotTakeIsToldInALineAndThePlayerStartsWithTheRest) {
    put_module(std::string(FAKE_MODULE_DIR) + "/fake_good.so");
    fs::create_directory(bad_ / "folder.cue");
    ASSERT_EQ(::mkfifo((bad_ / "pipe.cue").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((bad_ / "pipe.bin").c_str(), 0600), 0);
    // A plain file that fails when read, whoever reads it (the tests may run as root).
    fs::create_symlink("/proc/self/mem", bad_ / "unreadable.cue");
    const std::string no_image = "is not a disc image this player reads";
    struct Case {
        std::string path;
        std::string reason;  // the line's end, after "discotrel: PATH: "
    };
    const std::vector<Case> cases = {
        {(bad_ / "missing.cue").string(), "does not exist"},
        {(bad_ / "folder.cue").string(), "is a folder"},
        {(bad_ / "pipe.cue").string(), "is no plain file (a pipe, a device or a socket)"},
        {(bad_ / "unreadable.cue").string(), "cannot be read (the system failed to read it)"},
        {write("letter.cue", "Dear friend,\nthe songs are on the stick.\n").string(),
         no_image + " (no cue sheet)"},
        {write("picture.cue", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)).string(),
         no_image + " (no cue sheet)"},
        {write("song.mp3", "ID3").string(), no_image + " (only .cue sheets and .toc files are)"},
        {write("broken.toc", "no toc at all\n").string(), no_image + " (no .toc)"},
        {write("no-data.toc", "CD_DA\nTRACK AUDIO\nFILE \"gone.bin\" 0\n").string(),
         "cannot be played: its file gone.bin is missing"},
        // Opened, it would hold the player until a writer came, before the window opened.
        {write("pipe.toc", "CD_DA\nTRACK AUDIO\nFILE \"pipe.bin\" 0\n").string(),
         "cannot be played: its file pipe.bin is no plain file"},
        {write("no-data.cue", "FILE \"gone.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n")
             .string(),
         "cannot be played: its file gone.bin is missing"},
        {write("no-tracks.cue", "FILE \"../disc/disc.bin\" BINARY\n").string(),
         "cannot be played: no TRACK"},
        {"-v", "is no option of discotrel (see discotrel --help)"},
    };
    std::vector<std::string> args;
    for (const Case& c : cases) args.push_back(c.path);
    // The ones that play: the cue sheet, and a .toc whose data file lies beside it, away from
    // the current folder.
    const fs::path toc = fs::path(image_).parent_path() / "disc.toc";
    std::ofstream(toc) << "CD_DA\nTRACK AUDIO\nFILE \"disc.bin\" SWAP 0 00:02:00\n";
    args.push_back(image_);
    args.push_back(toc.string());
    start(args);
    const std::vector<std::string> told = lines(cases.size());
    ASSERT_EQ(told.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(told[i], "discotrel: " + cases[i].path + ": " + cases[i].reason);
    expect_started();
    EXPECT_FALSE(output_->waiting()) << "nothing more to say, the good image least of all";
    close_and_expect_exit();
}

// Choosing the sheet that cannot be played in the window tells why once more. (With no CD
// drive in the machine, the sheet is the list's first item: what was left out is not listed.)
TEST_F(NamedImagesTest, ASheetThatCannotPlayTellsWhyAgainWhenChosen) {
    for (const char* drive : {"/dev/sr0", "/dev/cdrom"})
        if (fs::exists(drive)) GTEST_SKIP() << drive << " comes first in the drive list";
    put_module(std::string(FAKE_MODULE_DIR) + "/fake_good.so");
    const std::string sheet =
        write("no-data.cue", "FILE \"gone.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    const std::string line =
        "discotrel: " + sheet + ": cannot be played: its file gone.bin is missing";
    start({(bad_ / "missing.cue").string(), sheet, image_});
    ASSERT_EQ(lines(2).size(), 2u);
    expect_started();
    const ControlPlace& list = control_place(Control::DriveList);
    x_.click(kWindowX + list.x + list.width / 2, kWindowY + list.y + list.height / 2);
    x_.key("Down");
    x_.key("Return");
    EXPECT_EQ(lines(1, 5s), std::vector<std::string>{line});
    close_and_expect_exit();
}

// Recording the player's board and ending it with Ctrl+C or kill: the recording holds every
// call up to the end, so its replay gives the board as it was.
TEST_F(ProgramTest, ASignalledPlayerLeavesItsWholeRecording) {
    put_module(std::string(PELMORA_DIR) + "/Pelmora.dll");
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        const fs::path record = folder_ / ("player-" + std::to_string(signal_number) + ".rec");
        const fs::path live = folder_ / "live.png";
        run({image_}, {"VANTREL_RECORD=" + record.string()});
        ASSERT_NE(x_.wait_for_window(kTitle), 0u);
        const Window board =
            x_.wait_for_window("LCD-Matrix-Board Add-On", 20s, x_session::TitleMatch::Contains);
        ASSERT_NE(board, 0u);
        // The board as it stays once the player has drawn its frame and waits.
        picture::RgbPicture shown = x_.capture(board);
        ASSERT_TRUE(x_session::wait_until(
            [&] {
                std::this_thread::sleep_for(300ms);
                picture::RgbPicture now = x_.capture(board);
                const bool still = now.width > 0 && now.pixels == shown.pixels;
                shown = std::move(now);
                return still;
            },
            20s));
        ASSERT_TRUE(x_.save_png(board, live.string()));
        ASSERT_EQ(::kill(pid_, signal_number), 0);
        EXPECT_EQ(wait_exit(), 128 + signal_number) << "ended by the signal";

        const auto replay = test_support::run_to_end(
            {"/bin/sh", "-c",
             "'" + std::string(PELMORA_DIR) + "/vantrel-send' --fast --expect '" + live.string() +
                 "' '" + std::string(PELMORA_DIR) + "/Pelmora.dll' < '" + record.string() + "'"},
            60s);
        EXPECT_EQ(replay.status, 0) << replay.output;
    }
}

}  // namespace
