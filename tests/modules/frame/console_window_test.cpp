// The test console as a user meets it: a real host started with "test" loads the built
// module by path; the test reads the boxes and the console under Xvfb, presses the controls
// at their places and reads the fields back through the clipboard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/started_child.h"
#include "tools/x_session/x_session.h"

namespace {

using namespace std::chrono_literals;
using test_support::OutputLines;
using test_support::start_child;
using x_session::XSession;

const std::string kBin = VANTREL_BIN_DIR;
constexpr const char* kConsoleTitle = "Vantrel Emulator - Expanded-Modull-Console";
constexpr const char* kHostWindowTitle = "Console host window";

// A command typed into the console (fields separated by "°") and whether the display then
// differs from the empty board it showed after Run.
struct Typed {
    const char* command;
    bool board_differs;
};

struct Board {
    const char* file;
    const char* name;          // the texts' prefix, e.g. "LCD-Matrix-Board"
    const char* window_title;  // of the display window
    int width, height;         // its inner size
    std::vector<Typed> commands;
};

const Board kLcd = {
    "Pelmora.dll",
    "LCD-Matrix-Board",
    "Vantrel Emulator v0.0.1 - LCD-Matrix-Board Add-On v0.0.2 Window ( Resizetable )",
    513,
    257,
    {{"DrawMatrixBox°10°10°20°20°1", true}, {"ClearMatrixBoard", false}}};
const Board kLed = {"Quistel.dll",
                    "LED-Matrix-Board",
                    "Vantrel Emulator v0.0.1 - LED-Matrix-Board Add-On v0.0.1 Window",
                    160,
                    80,
                    {{"ClearMatrixBoard", false},   // not an LED command: ignored
                     {"SetLEDColor°2°255", false},  // shows only with the next state
                     {"SetLEDState°2°1", true},
                     {"SetLEDState°2°0", false}}};

// The console's controls by their place in the window (centre of each).
struct Spot {
    int x, y;
};
constexpr Spot kRun{50, 15}, kPause{150, 15}, kResume{250, 15}, kExit{350, 15};
constexpr Spot kSend{25, 60}, kCommand{225, 60}, kGet{25, 80}, kMessage{225, 80};
constexpr Spot kGetPosi{25, 100}, kSetPosi{75, 100}, kGetSize{125, 100}, kSetSize{175, 100};
constexpr Spot kX{225, 100}, kY{275, 100}, kWidth{325, 100}, kHeight{375, 100};
constexpr Spot kStatus{200, 170}, kResult{200, 190};
constexpr int kSliderY = 40;

// One console on screen, with controls addressed relative to its client area.
class Console {
  public:
    Console(XSession& x, Window w) : x_(x), origin_(x.geometry(w)) {}
    void press(Spot s) { x_.click(origin_.x + s.x, origin_.y + s.y); }
    void slide_to(int px) { x_.click(origin_.x + px, origin_.y + kSliderY); }
    std::string read(Spot s) { return x_.read_entry(origin_.x + s.x, origin_.y + s.y); }
    void fill(Spot s, const std::string& text) {
        x_.fill_entry(origin_.x + s.x, origin_.y + s.y, text);
    }
    const x_session::Rect& origin() const { return origin_; }

  private:
    XSession& x_;
    x_session::Rect origin_;
};

class ConsoleWindow : public ::testing::Test {
  public:
    static std::string module(const Board& b) { return kBin + "/" + b.file; }

  protected:
    void SetUp() override { ASSERT_TRUE(x.connected()) << "no X display"; }

    // Closes a message box titled `title` with its default button.
    void dismiss_box(const std::string& title) {
        auto box = x.wait_for_window(title);
        ASSERT_TRUE(box) << "no box titled \"" << title << "\"";
        const x_session::Rect r = x.geometry(box);
        x.click(r.x + 5, r.y + 5);  // focus follows the pointer without a window manager
        x.key("Return");
        EXPECT_TRUE(x.wait_until_gone(title));
    }

    XSession x;
};

std::string text(const Board& b, const char* rest) {
    return std::string(b.name) + rest;
}

void PrintTo(const Board& board, std::ostream* out) {
    *out << board.file;
}

class EachBoard : public ConsoleWindow, public ::testing::WithParamInterface<Board> {};

TEST_P(EachBoard, ConsoleRunsEveryExportWhileTheHostWaits) {
    const Board& board = GetParam();
    const auto host = start_child({kBin + "/console_host", "test", module(board)});
    ASSERT_TRUE(host);
    OutputLines output(*host);

    ASSERT_TRUE(x.wait_for_window("info"));
    EXPECT_FALSE(output.waiting()) << "the host went on before the console ended";
    dismiss_box("info");

    auto window = x.wait_for_window(kConsoleTitle);
    ASSERT_TRUE(window);
    Console console(x, window);
    // The client area's size, and the window's outer corner at the top left of the screen
    // (FLTK keeps room for a frame of at least 1 pixel and a 20-pixel caption).
    EXPECT_EQ(console.origin().width, 400);
    EXPECT_EQ(console.origin().height, 200);
    EXPECT_LE(console.origin().x, 1);
    EXPECT_LE(console.origin().y, 20);

    console.press(kPause);
    EXPECT_EQ(console.read(kResult), "error");
    EXPECT_EQ(console.read(kStatus), text(board, "-Modull is stoped ..."));

    console.press(kRun);
    EXPECT_EQ(console.read(kResult), "ready");
    auto display = x.wait_for_window(board.window_title, 5s);
    ASSERT_TRUE(display) << "the display window did not open while the console runs";
    const x_session::Rect d = x.geometry(display);
    EXPECT_EQ(d.width, board.width);
    EXPECT_EQ(d.height, board.height);

    // The slider shows the previous priority: Run gave the display thread 8.
    console.slide_to(395);  // 32: time-critical
    EXPECT_EQ(console.read(kResult), "8");
    console.slide_to(3);  // 0 reads the priority and leaves it
    EXPECT_EQ(console.read(kResult), "32");
    console.slide_to(395);
    EXPECT_EQ(console.read(kResult), "32");

    console.press(kPause);
    EXPECT_EQ(console.read(kResult), text(board, "-Modull is paused ..."));
    EXPECT_EQ(console.read(kStatus), text(board, "-Modull is paused ..."));
    console.press(kResume);
    EXPECT_EQ(console.read(kResult), text(board, "-Modull is resumed ..."));
    EXPECT_EQ(console.read(kStatus), text(board, "-Modull is runing ..."));

    console.fill(kMessage, "old");
    console.press(kGet);
    EXPECT_EQ(console.read(kMessage), "");

    console.press(kGetPosi);
    EXPECT_EQ(console.read(kX), "0");
    EXPECT_EQ(console.read(kY), "250");
    console.fill(kX, "40");
    console.fill(kY, "$120");
    console.press(kSetPosi);
    EXPECT_EQ(console.read(kResult), text(board, " is removed ..."));
    console.fill(kX, "");
    console.fill(kY, "");
    console.press(kGetPosi);
    EXPECT_EQ(console.read(kX), "40");
    EXPECT_EQ(console.read(kY), "288");

    console.press(kGetSize);
    EXPECT_EQ(console.read(kWidth), std::to_string(board.width));
    EXPECT_EQ(console.read(kHeight), std::to_string(board.height));
    console.fill(kWidth, "600");
    console.fill(kHeight, "300");
    console.press(kSetSize);
    EXPECT_EQ(console.read(kResult), text(board, "-Modull cannot resize ..."));

    // Commands with fields: the "°" typed between them becomes the TAB of the command line.
    const std::vector<std::uint32_t> empty_board = x.capture(display).pixels;
    for (const Typed& typed : board.commands) {
        console.fill(kCommand, typed.command);
        console.press(kSend);
        EXPECT_EQ(console.read(kResult), "") << typed.command;
        // The display thread draws after the command has returned: a drawing command's dots
        // are waited for, and so is the board as it was after a command that clears them
        // again (the LED turned off), since its repaint too comes after the answer.
        const bool differs = typed.board_differs;
        EXPECT_TRUE(x_session::wait_until(
            [&] { return (x.capture(display).pixels != empty_board) == differs; }, 5s))
            << typed.command;
    }

    console.press(kExit);
    dismiss_box("Program exiting ...");
    EXPECT_TRUE(x.wait_until_gone(kConsoleTitle));

    // Only now is the host's first call answered: Exit stopped the display.
    EXPECT_EQ(output.next(5s), "loaded " + text(board, "-Modull is stoped ..."));
    EXPECT_TRUE(x.wait_until_gone(board.window_title));
    // The module serves the host as usual.
    host->write("start\n");
    EXPECT_EQ(output.next(5s), "started 600\t0");
    EXPECT_TRUE(x.wait_for_window(board.window_title));
    host->write("quit\n");
    EXPECT_EQ(output.next(5s), "unloaded");
    EXPECT_EQ(host->wait_for_exit(5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Boards, EachBoard, ::testing::Values(kLcd, kLed),
                         [](const auto& info) { return std::string(info.param.file, 7); });

TEST_F(ConsoleWindow, CloseBoxEndsTheConsoleAndLeavesTheDisplayRunning) {
    const auto host = start_child({kBin + "/console_host", "test", module(kLcd)});
    ASSERT_TRUE(host);
    OutputLines output(*host);
    dismiss_box("info");
    auto window = x.wait_for_window(kConsoleTitle);
    ASSERT_TRUE(window);
    Console console(x, window);
    console.press(kRun);
    ASSERT_TRUE(x.wait_for_window(kLcd.window_title, 5s));
    x.close_request(window);
    EXPECT_TRUE(x.wait_until_gone(kConsoleTitle));
    EXPECT_EQ(output.next(5s), "loaded " + text(kLcd, "-Modull is runing ..."));
    EXPECT_FALSE(x.windows_titled(kLcd.window_title).empty());
    host->write("start\n");
    EXPECT_EQ(output.next(5s), "started 600\t0");
    host->write("quit\n");
    EXPECT_EQ(output.next(5s), "unloaded");
    EXPECT_EQ(host->wait_for_exit(5s), 0);
    EXPECT_TRUE(x.wait_until_gone(kLcd.window_title));
}

// As the board console does: both modules, one after the other, each with its console; then
// the host uses FLTK itself.
TEST_F(ConsoleWindow, BothModulesInOneHostThatUsesFltkAfterwards) {
    const auto host =
        start_child({kBin + "/console_host_fltk", "test", module(kLcd), module(kLed)});
    ASSERT_TRUE(host);
    OutputLines output(*host);
    for (const Board* board : {&kLcd, &kLed}) {
        dismiss_box("info");
        auto window = x.wait_for_window(kConsoleTitle);
        ASSERT_TRUE(window) << board->file;
        Console console(x, window);
        console.press(kRun);
        EXPECT_TRUE(x.wait_for_window(board->window_title, 5s)) << board->file;
        console.press(kExit);
        dismiss_box("Program exiting ...");
        EXPECT_TRUE(x.wait_until_gone(kConsoleTitle));
        EXPECT_EQ(output.next(5s), "loaded " + text(*board, "-Modull is stoped ..."));
    }
    host->write("start\n");
    EXPECT_EQ(output.next(5s), "started 600\t0");

    auto own = x.wait_for_window(kHostWindowTitle);
    ASSERT_TRUE(own) << "the host could not open its own FLTK window";
    const x_session::Rect r = x.geometry(own);
    x.fill_entry(r.x + 150, r.y + 25, "host text");
    EXPECT_EQ(x.read_entry(r.x + 150, r.y + 25), "host text");

    host->write("quit\n");
    EXPECT_EQ(output.next(5s), "unloaded");
    EXPECT_EQ(host->wait_for_exit(5s), 0);
}

// Without "test" first, loading goes straight through.
TEST_F(ConsoleWindow, NoConsoleWithoutTestAsFirstParameter) {
    for (const char* first : {"tests", "", "TEST"}) {
        const auto host = start_child({kBin + "/console_host", first, module(kLcd)});
        ASSERT_TRUE(host);
        OutputLines output(*host);
        EXPECT_EQ(output.next(5s), "loaded " + text(kLcd, "-Modull is stoped ...")) << first;
        EXPECT_TRUE(x.windows_titled("info").empty());
        EXPECT_TRUE(x.windows_titled(kConsoleTitle).empty());
        host->write("start\n");
        host->write("quit\n");
        EXPECT_EQ(host->wait_for_exit(5s), 0);
    }
}

// Without a display the module cannot show its console and loads as usual.
TEST_F(ConsoleWindow, NoConsoleWithoutADisplay) {
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    const auto host = start_child({kBin + "/console_host", "test", module(kLcd)});
    ASSERT_TRUE(host);
    OutputLines output(*host);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(output.next(5s), "loaded " + text(kLcd, "-Modull is stoped ..."));
    host->write("start\n");
    EXPECT_EQ(output.next(5s), "started 600\t0");
    host->write("quit\n");
    EXPECT_EQ(output.next(5s), "unloaded");
    EXPECT_EQ(host->wait_for_exit(5s), 0);
}

}  // namespace
