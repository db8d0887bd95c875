// The console program end to end: started as a child process in a folder of its own under
// the test's X server, typed at through XTEST, its boards read back from their windows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "shared/glyphs/text_layout.h"
#include "tests/support/scratch_folder.h"
#include "tools/lumadex_demo/console_driver.h"

namespace lumadex::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using lumadex_demo::BoardView;
using lumadex_demo::ConsoleDriver;
using lumadex_demo::kLcdWindowTitle;
using lumadex_demo::kLedGreen;
using lumadex_demo::kLedRed;
using x_session::Rgb;
using x_session::wait_until;

const Rgb kRed = kLedRed, kGreen = kLedGreen, kOrange{255, 127, 0}, kBlack{0, 0, 0};
const Rgb kLightOnBackground{66, 108, 253}, kLightOffBackground{140, 166, 106};

// Paces keys for the picture editor (see EditFlipsADotAndSavesTheWholePicture).
constexpr auto kEditorKeyHold = 60ms, kEditorKeyGap = 300ms;

std::vector<std::string> module_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename();
        if (n.rfind("TempLibrary_", 0) == 0) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ConsoleProcess {
  public:
    // Starts the console in dir; with as_nobody (when run as root) under an unprivileged user.
    ConsoleProcess(const fs::path& dir, bool as_nobody = false, const char* exe = LUMADEX_EXE) {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(120);
            if (as_nobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(121);
            execl(exe, exe, static_cast<char*>(nullptr));
            _exit(122);
        }
    }
    ~ConsoleProcess() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() {
        if (exited_) return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }
    // Waits for the end; the exit status, or -1 after the timeout.
    int wait_exit(std::chrono::milliseconds timeout = 20s) {
        if (!wait_until([&] { return !running(); }, timeout)) return -1;
        return status_;
    }
    void signal(int s) { kill(pid_, s); }

  private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

// Checks the cells of a text written at (x, y): lit exactly where its glyphs are.
::testing::AssertionResult shows_text(const BoardView& v, int x, int y, std::string_view text) {
    std::set<std::pair<int, int>> expected;
    glyphs::draw_text(x, y, text, glyphs::GlyphStyle::Board, [&](int gx, int gy) {
        expected.insert({gx, gy});
    });
    const int width = 6 * static_cast<int>(text.size()) - 1;
    for (int cy = y; cy < y + 7; ++cy)
        for (int cx = x; cx < x + width; ++cx)
            if (v.lit(cx, cy) != (expected.count({cx, cy}) > 0))
                return ::testing::AssertionFailure()
                       << "dot (" << cx << ", " << cy << ") of \"" << text << "\" at (" << x << ", "
                       << y << ") is " << (v.lit(cx, cy) ? "lit" : "dark");
    return ::testing::AssertionSuccess();
}

class ConsoleProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!x_.connected()) GTEST_SKIP() << "needs an X display";
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override { console_.reset(); }

    // Starts the console and waits until it waits for keys (keyboard LED green).
    void boot() {
        console_ = std::make_unique<ConsoleProcess>(dir_);
        ASSERT_TRUE(driver_.attach());
        ASSERT_TRUE(wait_led(2, kGreen)) << "no prompt";
    }

    std::optional<Rgb> led(int n) { return driver_.led(n); }
    bool wait_led(int n, Rgb colour, std::chrono::milliseconds timeout = 20s) {
        return driver_.wait_led(n, colour, timeout);
    }
    BoardView board() { return driver_.board(); }
    void type_command(const std::string& text, bool wait_for_prompt = true) {
        ASSERT_TRUE(driver_.type_command(text, wait_for_prompt)) << text;
    }

    x_session::XSession x_;
    ConsoleDriver driver_{x_};
    test_support::ScratchFolder folder_{"lumadex_e2e"};
    const fs::path& dir_ = folder_.path();
    std::unique_ptr<ConsoleProcess> console_;
};

TEST_F(ConsoleProgram, BootsWithPromptPowerLampAndPrivateModuleFiles) {
    console_ = std::make_unique<ConsoleProcess>(dir_);
    ASSERT_TRUE(driver_.attach());
    // Keyboard LED red during the boot, then green at the prompt.
    EXPECT_TRUE(wait_led(2, kRed, 10s));
    EXPECT_TRUE(wait_led(2, kGreen, 10s));
    EXPECT_EQ(led(0), kOrange);
    const BoardView v = board();
    ASSERT_TRUE(v.valid());
    EXPECT_EQ(v.background(), kLightOnBackground);
    EXPECT_TRUE(shows_text(v, 1, 1, "CMD>"));
    // The boot lines are erased again.
    for (int y = 24; y < 41; ++y)
        for (int x = 9; x < 118; ++x) ASSERT_FALSE(v.lit(x, y)) << x << "," << y;

    const auto files = module_files(dir_);
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) {
        EXPECT_EQ(f.size(), 24u);
        EXPECT_EQ(fs::status(dir_ / f).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    // One is Pelmora.dll, the other Quistel.dll, byte for byte.
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<char>{std::istreambuf_iterator<char>(in), {}};
    };
    const auto pelmora = bytes(PELMORA_DLL), quistel = bytes(QUISTEL_DLL);
    const auto first = bytes(dir_ / files[0]), second = bytes(dir_ / files[1]);
    EXPECT_TRUE((first == pelmora && second == quistel) || (first == quistel && second == pelmora));
}

TEST_F(ConsoleProgram, LightOnOffSetAndAnUnknownWord) {
    boot();
    if (HasFatalFailure()) return;
    type_command("off");
    EXPECT_EQ(board().background(), kLightOffBackground);
    type_command("on");
    EXPECT_EQ(board().background(), kLightOnBackground);
    type_command("set 3 0 0 255");
    EXPECT_EQ(led(3), (Rgb{0, 0, 255}));
    // The prompt is now in row 3; the message lands in row 4, with its u umlaut, and the next
    // prompt after an empty row.
    ASSERT_NE(glyphs::find_glyph(0xFC), nullptr);
    type_command("xyz");
    const BoardView v = board();
    EXPECT_TRUE(shows_text(v, 1, 8 * 3 + 1, "CMD>xyz"));
    EXPECT_TRUE(shows_text(v, 1, 8 * 4 + 1, "Ung\xFCltiger Befehl"));
    EXPECT_TRUE(shows_text(v, 1, 8 * 6 + 1, "CMD>"));
}

// Typed at an ordinary pace: each key down for less than one pass while the echoes' pauses
// run, so most keys are down and up again between two of the console's keyboard snapshots.
TEST_F(ConsoleProgram, KeysTappedBetweenPassesAreAllTakenInOrder) {
    boot();
    if (HasFatalFailure()) return;
    const std::string line = "set 3 0 0 255";
    for (const char c : line) {
        const std::string key = c == ' ' ? "space" : std::string(1, c);
        x_.key_down(key);
        std::this_thread::sleep_for(20ms);
        x_.key_up(key);
        std::this_thread::sleep_for(130ms);
    }
    x_.key("Return");
    EXPECT_TRUE(driver_.wait_led(3, Rgb{0, 0, 255}, 30s)) << "the command did not arrive whole";
    EXPECT_TRUE(wait_led(2, kGreen, 30s));
    EXPECT_TRUE(shows_text(board(), 1, 1, "CMD>" + line));
}

TEST_F(ConsoleProgram, HelpShowsItsBoxAndThenTheHelpText) {
    boot();
    if (HasFatalFailure()) return;
    type_command("help", false);
    const Window box = x_.wait_for_window("Lumadex.exe - Information");
    ASSERT_NE(box, 0u);
    x_.close_request(box);
    ASSERT_TRUE(wait_led(2, kGreen));
    const BoardView v = board();
    // Two rows scrolled off: the last help line in row 4, the prompt in row 6.
    EXPECT_TRUE(shows_text(v, 1, 8 * 4 + 1, "Hilfe anzuzeigen"));
    EXPECT_TRUE(shows_text(v, 1, 8 * 6 + 1, "CMD>"));
}

// A picture with a frame, a diagonal and a few dots.
std::vector<std::uint8_t> test_picture() {
    std::vector<std::uint8_t> p(2688, 0);
    for (int x = 0; x < 96; ++x) p[x] = p[96 * 27 + x] = 1;
    for (int y = 0; y < 28; ++y) p[96 * y] = p[96 * y + 95] = 1;
    for (int i = 0; i < 28; ++i) p[96 * i + 30 + i] = 200;
    p[96 * 10 + 70] = 1;
    return p;
}

TEST_F(ConsoleProgram, DrawShowsAPictureFileAndReportsAMissingOne) {
    const auto pic = test_picture();
    {
        std::ofstream(dir_ / "bild", std::ios::binary)
            .write(reinterpret_cast<const char*>(pic.data()), pic.size());
    }
    boot();
    if (HasFatalFailure()) return;
    type_command("draw nix");
    BoardView v = board();
    EXPECT_TRUE(shows_text(v, 1, 1, "CMD>"));  // not cleared
    EXPECT_TRUE(shows_text(v, 1, 9, "Konnte Bild"));
    EXPECT_TRUE(shows_text(v, 1, 17,
                           "nicht \xF6"
                           "ffnen"));
    EXPECT_EQ(led(1), kBlack);

    type_command("draw bild");
    v = board();
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (y >= 49) continue;  // the prompt row below the picture
            const bool inside = x >= 16 && x < 112 && y >= 20 && y < 48;
            const bool want = inside && pic[96 * (y - 20) + (x - 16)] != 0;
            ASSERT_EQ(v.lit(x, y), want) << "dot " << x << "," << y;
        }
    }
    EXPECT_TRUE(shows_text(v, 1, 49, "CMD>"));
    EXPECT_EQ(led(1), kBlack);
}

TEST_F(ConsoleProgram, EditFlipsADotAndSavesTheWholePicture) {
    boot();
    if (HasFatalFailure()) return;
    type_command("edit neu", false);
    // The editor's cursor dot shows lit on the dark new picture.
    ASSERT_TRUE(wait_until([&] {
        auto v = board();
        return v.valid() && v.lit(16, 20) && !shows_text(v, 1, 1, "CMD>");
    }));
    // The editor reads the held keys on each pass and pauses after a move or a flip; it gives
    // no sign that it is reading again. A key held longer than a pass but shorter than that
    // pause makes one step, and the gap after it outlasts the pause, so the next key is not
    // held through it unseen.
    auto step = [&](const char* key) {
        x_.key_down(key);
        std::this_thread::sleep_for(kEditorKeyHold);
        x_.key_up(key);
        std::this_thread::sleep_for(kEditorKeyGap);
    };
    step("Right");
    ASSERT_TRUE(wait_until([&] {
        auto v = board();
        return v.lit(17, 20) && !v.lit(16, 20);
    }));
    step("Return");  // flips (1, 0); the cursor shows it inverted, dark
    ASSERT_TRUE(wait_until([&] { return !board().lit(17, 20); }));
    step("Right");
    ASSERT_TRUE(wait_until([&] {
        auto v = board();
        return v.lit(17, 20) && v.lit(18, 20);
    }));
    step("Escape");
    // Saving puts the keyboard LED red; the next prompt makes it green again.
    ASSERT_TRUE(wait_led(2, kRed));
    ASSERT_TRUE(wait_led(2, kGreen));
    ASSERT_TRUE(fs::exists(dir_ / "neu"));
    std::ifstream in(dir_ / "neu", std::ios::binary);
    const std::vector<char> saved{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(saved.size(), 2688u);
    for (size_t i = 0; i < saved.size(); ++i) ASSERT_EQ(saved[i], i == 1 ? 1 : 0) << i;
    EXPECT_TRUE(shows_text(board(), 1, 49, "CMD>"));
}

TEST_F(ConsoleProgram, ExitSaysGoodByLightsTheLampsRedAndDeletesItsFiles) {
    boot();
    if (HasFatalFailure()) return;
    type_command("exit", false);
    bool said_good_by = false, lamps_red = false;
    wait_until(
        [&] {
            if (!said_good_by) said_good_by = shows_text(board(), 1, 1, "good by !!!");
            if (!lamps_red) {
                lamps_red = true;
                for (int n = 1; n <= 7; ++n) lamps_red = lamps_red && led(n) == kRed;
            }
            return !console_->running();
        },
        20s, 2ms);
    EXPECT_TRUE(said_good_by);
    EXPECT_TRUE(lamps_red);
    EXPECT_EQ(console_->wait_exit(), 0);
    EXPECT_TRUE(module_files(dir_).empty());
}

TEST_F(ConsoleProgram, ExitButtonEndsTheConsoleWhileACommandRuns) {
    const std::vector<std::uint8_t> full(2688, 1);  // half a minute of dots
    {
        std::ofstream(dir_ / "voll", std::ios::binary)
            .write(reinterpret_cast<const char*>(full.data()), full.size());
    }
    boot();
    if (HasFatalFailure()) return;
    type_command("draw voll", false);
    ASSERT_TRUE(wait_until([&] { return board().lit(16, 20); }));
    const auto t0 = std::chrono::steady_clock::now();
    x_.click(25, 15);
    EXPECT_EQ(console_->wait_exit(10s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    EXPECT_TRUE(module_files(dir_).empty());
}

TEST_F(ConsoleProgram, ExitButtonEndsTheConsoleWhileTheHelpBoxIsOpen) {
    boot();
    if (HasFatalFailure()) return;
    type_command("help", false);
    const Window box = x_.wait_for_window("Lumadex.exe - Information");
    ASSERT_NE(box, 0u);
    const x_session::Rect b = x_.geometry(box);
    ASSERT_FALSE(b.x <= 25 && 25 < b.x + b.width && b.y <= 15 && 15 < b.y + b.height)
        << "the box covers the EXIT button";
    x_.click(25, 15);
    EXPECT_EQ(console_->wait_exit(10s), 0) << "EXIT did nothing while the box was open";
    EXPECT_TRUE(module_files(dir_).empty());
    EXPECT_TRUE(x_.wait_until_gone("Lumadex.exe - Information", 5s));
}

TEST_F(ConsoleProgram, TwoConsolesInOneFolderEachDeleteOnlyTheirOwnFiles) {
    auto first = std::make_unique<ConsoleProcess>(dir_);
    ASSERT_TRUE(wait_until([&] { return module_files(dir_).size() == 2; }));
    const auto first_files = module_files(dir_);
    ASSERT_TRUE(driver_.attach());
    ASSERT_TRUE(wait_led(2, kGreen)) << "the first console gave no prompt";
    auto second = std::make_unique<ConsoleProcess>(dir_);
    ASSERT_TRUE(wait_until([&] { return module_files(dir_).size() == 4; }));
    ConsoleDriver second_driver{x_};
    ASSERT_TRUE(second_driver.attach_beside(driver_));
    ASSERT_TRUE(second_driver.wait_led(2, kGreen, 20s)) << "the second console gave no prompt";
    first->signal(SIGTERM);
    const int status = first->wait_exit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    auto left = module_files(dir_);
    EXPECT_EQ(left.size(), 2u);
    for (const auto& f : first_files) EXPECT_EQ(std::count(left.begin(), left.end(), f), 0) << f;
    x_.click(25, 15);  // the second console's EXIT button
    EXPECT_EQ(second->wait_exit(), 0);
    EXPECT_TRUE(module_files(dir_).empty());
}

TEST_F(ConsoleProgram, FolderWithoutWritePermissionEndsWithTheLibraryMessage) {
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    // Root may write anywhere: the console then runs as an ordinary user.
    console_ = std::make_unique<ConsoleProcess>(locked, geteuid() == 0);
    const Window box = x_.wait_for_window("Lumadex.exe - Fatal Error");
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(console_->running());  // waits for the box
    x_.close_request(box);
    EXPECT_EQ(console_->wait_exit(), 0);
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST_F(ConsoleProgram, LedModuleThatCannotBeLoadedEndsWithTheQuistelMessage) {
    console_ = std::make_unique<ConsoleProcess>(dir_, false, LUMADEX_WITHOUT_LED_EXE);
    const Window box = x_.wait_for_window("Lumadex.exe - Fatal Error");
    ASSERT_NE(box, 0u);
    // Both files were written; neither stays behind.
    EXPECT_TRUE(module_files(dir_).empty());
    x_.close_request(box);
    EXPECT_EQ(console_->wait_exit(), 0);
    EXPECT_TRUE(module_files(dir_).empty());
    EXPECT_EQ(x_.find_window(kLcdWindowTitle, x_session::TitleMatch::Contains),
              0u);  // no board was started
}

TEST_F(ConsoleProgram, InterruptDeletesTheModuleFiles) {
    boot();
    if (HasFatalFailure()) return;
    ASSERT_EQ(module_files(dir_).size(), 2u);
    console_->signal(SIGINT);
    const int status = console_->wait_exit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_TRUE(module_files(dir_).empty());
}

}  // namespace
}  // namespace lumadex::testing
