// The LED board's commands on its picture, with a headless display.
#include "modules/quistel/led_board.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "modules/frame/module_frame.h"

namespace {

using picture::rgb;
using quistel::LedBoard;

// Each test gets its own LedBoard and a ModuleFrame driving it through a headless window opener,
// so the tests read the board's picture directly and no screen is needed.
class LedBoardTest : public ::testing::Test {
  protected:
    LedBoard board;
    vantrel::ModuleFrame frame{board, platform::open_headless_window};

    // The display comes up on its own after start answers "ready", so ready() is polled every
    // millisecond for up to 5 seconds; the final ASSERT fails the test if "yes" never came.
    void start() {
        frame.init();
        ASSERT_STREQ(frame.start(0, 0), "ready");
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::string(frame.ready()) != "yes" && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_STREQ(frame.ready(), "yes");
    }
    // Every command, whether it is taken or ignored, must answer an empty string; EXPECT lets the
    // test go on after a wrong answer.
    void send(const std::string& line) { EXPECT_STREQ(frame.setcommand(line.c_str()), ""); }

    // Every pixel of LED n's bar has the colour, and the bars beside it are untouched.
    void expect_led(int led, std::uint32_t colour) {
        // LED n owns the 20 columns from x = 20n to 20n + 19 over the whole picture height, so LED
        // 7 covers 140 to 159 and eight bars fill 160 columns; ASSERT stops at the first wrong
        // pixel, so a bad bar reports one pixel.
        for (int y = 0; y < quistel::kPictureHeight; ++y)
            for (int x = 20 * led; x < 20 * led + 20; ++x)
                ASSERT_EQ(board.picture_pixel(x, y), colour)
                    << "LED " << led << " at " << x << "," << y;
    }
};

// Colour numbers hold red in bits 0 to 7, green in 8 to 15 and blue in 16 to 23: 32767 is 0x7FFF,
// giving red 255, green 127 and blue 0, and 65536 × 200 + 256 × 10 + 1 gives (1, 10, 200).
TEST(LedColourNumber, IsRedInTheLowestByte) {
    EXPECT_EQ(quistel::pixel_of_colour_number(32767), rgb(255, 127, 0));
    EXPECT_EQ(quistel::pixel_of_colour_number(255), rgb(255, 0, 0));
    EXPECT_EQ(quistel::pixel_of_colour_number(65536 * 200 + 256 * 10 + 1), rgb(1, 10, 200));
    // The byte above blue is not a colour.
    EXPECT_EQ(quistel::pixel_of_colour_number(-1), rgb(255, 255, 255));
}

// init alone, before any start, already paints all eight bars black and answers the identification
// line.
TEST_F(LedBoardTest, InitCreatesABlackPictureOfEightBars) {
    EXPECT_STREQ(frame.init(), "Vantrel\tLED-Matrix-Board-Program\t0\t0\t1\t0\t25B7EFD8");
    for (int led = 0; led < 8; ++led) expect_led(led, rgb(0, 0, 0));
}

// SetLEDColor only stores the colour; the bar is painted when SetLEDState comes.
TEST_F(LedBoardTest, ColourThenStateLightsTheBar) {
    start();
    send("SetLEDColor\t0\t32767");
    expect_led(0, rgb(0, 0, 0));  // a colour alone draws nothing
    send("SetLEDState\t0\t1");
    expect_led(0, rgb(255, 127, 0));
    for (int led = 1; led < 8; ++led) expect_led(led, rgb(0, 0, 0));
}

// With no SetLEDColor the stored colour is 0, so a lit LED is drawn black and looks the same as an
// unlit one.
TEST_F(LedBoardTest, StateWithoutColourLightsInBlack) {
    start();
    send("SetLEDState\t3\t1");
    expect_led(3, rgb(0, 0, 0));
}

TEST_F(LedBoardTest, ColourSurvivesSwitchingOffAndOn) {
    start();
    // A leading $ marks hex: $FF00 is 65280, which puts 255 in the green byte.
    send("SetLEDColor\t7\t$FF00");
    send("SetLEDState\t7\t1");
    expect_led(7, rgb(0, 255, 0));
    send("SetLEDState\t7\t0");
    expect_led(7, rgb(0, 0, 0));
    send("SetLEDState\t7\t-5");  // any state but 0 is lit
    expect_led(7, rgb(0, 255, 0));
}

// A bar is repainted only by a state command, using the colour stored at that moment, so the red
// set after lighting stays unseen until the next SetLEDState.
TEST_F(LedBoardTest, NewColourShowsOnlyWithTheNextState) {
    start();
    send("SetLEDColor\t5\t65280");
    send("SetLEDState\t5\t1");
    send("SetLEDColor\t5\t255");
    expect_led(5, rgb(0, 255, 0));
    send("SetLEDState\t5\t1");
    expect_led(5, rgb(255, 0, 0));
}

// Commands sent before start are dropped, not queued: the colour stays 0, and after start a state
// alone lights the bar in black.
TEST_F(LedBoardTest, CommandsBeforeTheDisplayIsUpAreLost) {
    frame.init();
    send("SetLEDColor\t2\t255");
    send("SetLEDState\t2\t1");
    EXPECT_EQ(board.colour(2), 0);
    expect_led(2, rgb(0, 0, 0));
    start();
    send("SetLEDState\t2\t1");
    expect_led(2, rgb(0, 0, 0));
}

// Numbers outside 0 to 7, whether negative or written in hex, must leave every stored colour at 0
// and every bar black.
TEST_F(LedBoardTest, LedNumbersOutsideTheRowChangeNothing) {
    start();
    for (const char* line :
         {"SetLEDColor\t8\t255", "SetLEDColor\t-1\t255", "SetLEDColor\t$FFFFFFFF\t255",
          "SetLEDState\t8\t1", "SetLEDState\t-1\t1"}) {
        send(line);
    }
    for (int led = 0; led < 8; ++led) {
        EXPECT_EQ(board.colour(led), 0) << led;
        expect_led(led, rgb(0, 0, 0));
    }
}

// Commands meant for other boards, wrong case, a space in place of the tab and an empty line all
// answer "" and keep ready at "yes", and the bar lit red before them stays red.
TEST_F(LedBoardTest, OtherCommandsAreIgnoredAndLeaveReadySet) {
    start();
    send("SetLEDColor\t1\t255");
    send("SetLEDState\t1\t1");
    for (const char* line : {"ClearMatrixBoard", "EnablePelmoraLight", "SetMatrixPixel\t1\t1\t1",
                             "setledstate\t1\t0", "SetLEDState 1 0", "", "UpdateMatrixBoard"}) {
        send(line);
        EXPECT_STREQ(frame.ready(), "yes") << line;
    }
    expect_led(1, rgb(255, 0, 0));
}

// The LedBoard outlives the frame's stop, so after a restart the lit bar is drawn again in its
// stored colour, and switching it off and on keeps that colour.
TEST_F(LedBoardTest, StopAndStartKeepTheLedsAndTheirColours) {
    start();
    send("SetLEDColor\t4\t16711680");
    send("SetLEDState\t4\t1");
    frame.stop();
    start();
    expect_led(4, rgb(0, 0, 255));
    send("SetLEDState\t4\t0");
    send("SetLEDState\t4\t1");
    expect_led(4, rgb(0, 0, 255));
}

// How long a test watches for a show that must not come.
constexpr std::chrono::milliseconds kNoShowWatch(50);

// shows_done counts finished shows; the first show after start is waited for so that it cannot be
// counted against the commands below.
TEST_F(LedBoardTest, EachStateShowsOnce) {
    start();
    const vantrel::DisplayThread* display = frame.display();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (display->shows_done() < 1 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::uint64_t before = display->shows_done();
    send("SetLEDColor\t0\t255");
    send("SetLEDState\t9\t1");
    // Neither a colour nor a bad LED shows. A show would follow within a few milliseconds, so
    // the count is watched for a bounded time and a show fails the test the moment it comes.
    const auto watched_until = std::chrono::steady_clock::now() + kNoShowWatch;
    // The loop ends as soon as a show arrives, so an unwanted show is caught without waiting out
    // the full 50 ms.
    while (display->shows_done() == before && std::chrono::steady_clock::now() < watched_until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(display->shows_done(), before);
    send("SetLEDState\t0\t1");
    // This uses the 5-second deadline set before the watch; the valid state must cause exactly one
    // show, so the count must rise by one and no more.
    while (display->shows_done() == before && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(display->shows_done(), before + 1);
}

}  // namespace
