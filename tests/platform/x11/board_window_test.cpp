// The boards' display windows on a real X server: pixels read back with XGetImage from the
// window that `window` names, and the window handled as a user or window manager would.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/platform/x11/loaded_board.h"
#include "tools/x_session/x_session.h"

namespace display_test {
namespace {

using picture::RgbPicture;
using x_session::all_of;
using x_session::colour_at;
using x_session::Rgb;
using x_session::XSession;

// Colours with the light off: the background and a lit dot.
constexpr Rgb kOffBackground{140, 166, 106}, kOffDot{31, 43, 23};
// Colours with the light on: the same roles.
constexpr Rgb kOnBackground{66, 108, 253}, kOnDot{1, 13, 52};
// Shown where the window has not been drawn on yet, and on an LED board that is off.
constexpr Rgb kBlack{0, 0, 0};

// The 3 × 3 square of dot (x, y) on the 513 × 257 board.
bool dot_is(const RgbPicture& c, int x, int y, Rgb colour) {
    // Dot (x, y) covers pixels 4x+1..4x+3 by 4y+1..4y+3; the grid lines at multiples of 4 are not
    // part of it.
    return all_of(c, {4 * x + 1, 4 * y + 1, 3, 3}, colour);
}

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP only ends this function, so derived fixtures have to check IsSkipped
        // themselves.
        if (!probe.connected()) GTEST_SKIP() << "no X display";
    }
    XSession probe;
};

class PelmoraWindowTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // Without this return, a skipped test would still try to load the module and open a
        // window.
        if (IsSkipped()) return;
        // Each test loads its own module and opens a new window at (0, 0).
        board = std::make_unique<LoadedBoard>(PELMORA_PATH);
        ASSERT_TRUE(board->start(0, 0));
        window = board->window();
        ASSERT_NE(window, 0u);
    }
    std::unique_ptr<LoadedBoard> board;
    Window window = 0;
};

TEST_F(PelmoraWindowTest, OpensAtTheStartPositionWithTheEmptyBoard) {
    EXPECT_TRUE(probe.viewable(window));
    EXPECT_EQ(probe.geometry(window).width, 513);
    EXPECT_EQ(probe.geometry(window).height, 257);
    EXPECT_EQ(probe.geometry(window).x, 0);
    EXPECT_EQ(probe.geometry(window).y, 0);
    // m.move answers the window position and m.size its width and height, each separated by a tab.
    EXPECT_EQ(board->call(board->m.move), "0\t0");
    EXPECT_EQ(board->call(board->m.size), "513\t257");
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        return all_of(c, {0, 0, 513, 257}, kOffBackground);
    }));
}

TEST_F(PelmoraWindowTest, TellsTheWindowManagerWhatKindOfWindowItIs) {
    EXPECT_EQ(probe.property_text(window, "_NET_WM_NAME"),
              "Vantrel Emulator v0.0.1 - LCD-Matrix-Board Add-On v0.0.2 Window ( Resizetable )");
    EXPECT_EQ(probe.property_longs(window, "_NET_WM_WINDOW_TYPE"),
              std::vector<long>{static_cast<long>(probe.atom("_NET_WM_WINDOW_TYPE_UTILITY"))});
    // In _MOTIF_WM_HINTS, element 1 holds the function flags and element 2 the decoration flags;
    // maximising is off in both, while minimising and closing stay allowed.
    const std::vector<long> motif = probe.property_longs(window, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    constexpr long kFuncMaximize = 16, kDecorMaximize = 64, kFuncMinimize = 8, kFuncClose = 32;
    EXPECT_EQ(motif[1] & kFuncMaximize, 0);
    EXPECT_EQ(motif[2] & kDecorMaximize, 0);
    EXPECT_EQ(motif[1] & (kFuncMinimize | kFuncClose), kFuncMinimize | kFuncClose);
    // WM_DELETE_WINDOW is the only protocol, so a close from the window manager arrives as a
    // message to the module.
    EXPECT_EQ(probe.property_longs(window, "WM_PROTOCOLS"),
              std::vector<long>{static_cast<long>(probe.atom("WM_DELETE_WINDOW"))});
}

TEST_F(PelmoraWindowTest, DotsLandOnTheirSquares) {
    struct Case {
        int x, y;
    };
    // Corners, one inner dot and the middle, each checked as soon as it is sent.
    for (const Case& c : {Case{0, 0}, Case{5, 7}, Case{127, 63}, Case{64, 31}}) {
        board->send("SetMatrixPixel\t" + std::to_string(c.x) + "\t" + std::to_string(c.y) + "\t1");
        EXPECT_TRUE(probe.shows(
            window, [&](const RgbPicture& shot) { return dot_is(shot, c.x, c.y, kOffDot); }))
            << c.x << "," << c.y;
    }
    const RgbPicture shot = probe.capture(window);
    // The lines between the squares and the squares around stay background.
    EXPECT_EQ(colour_at(shot, 4 * 5, 4 * 7 + 2), kOffBackground);
    EXPECT_EQ(colour_at(shot, 4 * 5 + 4, 4 * 7 + 2), kOffBackground);
    EXPECT_TRUE(dot_is(shot, 6, 7, kOffBackground));
    EXPECT_TRUE(dot_is(shot, 5, 8, kOffBackground));
}

TEST_F(PelmoraWindowTest, TheLightChangesTheColours) {
    board->send("SetMatrixPixel\t10\t20\t1");
    board->send("EnablePelmoraLight");
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        // With the light on, both the dot and the whole background change colour, right up to the
        // far corner (512, 256).
        return dot_is(c, 10, 20, kOnDot) && colour_at(c, 0, 0) == kOnBackground &&
               colour_at(c, 512, 256) == kOnBackground;
    }));
    board->send("DisablePelmoraLight");
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        return dot_is(c, 10, 20, kOffDot) && colour_at(c, 0, 0) == kOffBackground;
    }));
}

TEST_F(PelmoraWindowTest, FollowsAResizeThroughTheServer) {
    board->send("SetMatrixPixel\t10\t10\t1");
    // Twice the starting size, 2 × 513 by 2 × 257.
    probe.resize(window, 1026, 514);
    // m.size only reports the new size once the display thread has picked up the resize, so
    // drawing checks wait for it.
    ASSERT_TRUE(wait_until([&] { return board->call(board->m.size) == "1026\t514"; }));
    // Twice the scale: dot (10, 10) covers about 82..87, and the board reaches every corner.
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        // At scale 2, dot (10, 10) covers about 82..87, so the square 84..86 lies inside it; the
        // bottom-right band 1000..1025 by 490..513 must be background, showing the drawing fills
        // the window.
        return c.width == 1026 && all_of(c, {84, 84, 3, 3}, kOffDot) &&
               all_of(c, {1000, 490, 26, 24}, kOffBackground) &&
               colour_at(c, 0, 0) == kOffBackground;
    }));
    // A dot set now appears at the new scale at once.
    board->send("SetMatrixPixel\t100\t50\t1");
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        // Dot (100, 50) at scale 2: 8 × 100 + 4 = 804, 8 × 50 + 4 = 404.
        return all_of(c, {804, 404, 3, 3}, kOffDot);
    }));
    // Smaller than at the start: still the whole board, squeezed; dot (100, 50) near (201, 101).
    probe.resize(window, 257, 129);
    ASSERT_TRUE(wait_until([&] { return board->call(board->m.size) == "257\t129"; }));
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        // At about half scale, 2 × 100 + 1 = 201 and 2 × 50 + 1 = 101; the last pixel (256, 128)
        // is background.
        return c.width == 257 && colour_at(c, 201, 101) == kOffDot &&
               colour_at(c, 256, 128) == kOffBackground;
    }));
}

TEST_F(PelmoraWindowTest, ResizeExportLeavesTheWindow) {
    // The resize export only answers with a message; neither the reported size nor the real window
    // changes.
    EXPECT_EQ(board->call(board->m.resize, 600, 300), "LCD-Matrix-Board-Modull cannot resize ...");
    EXPECT_EQ(board->call(board->m.size), "513\t257");
    EXPECT_EQ(probe.geometry(window).width, 513);
    EXPECT_EQ(probe.geometry(window).height, 257);
}

TEST_F(PelmoraWindowTest, RemoveMovesTheWindowAndMoveReportsIt) {
    board->send("SetMatrixPixel\t3\t3\t1");
    ASSERT_TRUE(probe.shows(window, [](const RgbPicture& c) { return dot_is(c, 3, 3, kOffDot); }));
    // m.remove with two numbers moves the window to (50, 60); the board keeps its content and
    // size.
    EXPECT_EQ(board->call(board->m.remove, 50, 60), "LCD-Matrix-Board is removed ...");
    EXPECT_EQ(board->call(board->m.move), "50\t60");
    EXPECT_EQ(probe.geometry(window).x, 50);
    EXPECT_EQ(probe.geometry(window).y, 60);
    EXPECT_EQ(board->call(board->m.size), "513\t257");
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        return dot_is(c, 3, 3, kOffDot) && colour_at(c, 0, 0) == kOffBackground;
    }));
}

TEST_F(PelmoraWindowTest, ACloseRequestLeavesTheWindowUp) {
    // Sends WM_DELETE_WINDOW as a window manager would.
    probe.close_request(window);
    // A later dot reaching the screen shows the display thread went past the request.
    board->send("SetMatrixPixel\t1\t1\t1");
    ASSERT_TRUE(probe.shows(window, [](const RgbPicture& c) { return dot_is(c, 1, 1, kOffDot); }));
    EXPECT_TRUE(probe.viewable(window));
    // The module still reports itself running, and the same window id stays.
    EXPECT_EQ(board->call(board->m.status), "LCD-Matrix-Board-Modull is runing ...");
    EXPECT_EQ(board->window(), window);
}

TEST_F(PelmoraWindowTest, MinimisedShowsNothingAndRestoringShowsTheNewestPicture) {
    // Unmapping is how the window looks when minimised; the test waits for the server to confirm
    // it before drawing.
    probe.unmap(window);
    ASSERT_TRUE(wait_until([&] { return !probe.viewable(window); }));
    board->send("SetMatrixPixel\t20\t20\t1");
    // The module reports ready while unmapped, so drawing to an unseen window does not block the
    // host.
    EXPECT_EQ(board->call(board->m.ready), "yes");
    probe.map(window);
    // Once mapped again, the dot drawn while hidden is there.
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        return dot_is(c, 20, 20, kOffDot) && colour_at(c, 0, 0) == kOffBackground;
    }));
}

// How long a test watches a paused window for a redraw that must not come.
constexpr std::chrono::milliseconds kPausedWatch(100);

// Pausing stops the display thread from redrawing, but calls from the host still work and still
// change the board.
TEST_F(PelmoraWindowTest, PausedDisplayFollowsNoResizeUntilResumed) {
    EXPECT_EQ(board->call(board->m.pause), "LCD-Matrix-Board-Modull is paused ...");
    probe.resize(window, 700, 400);
    // The host is never held up by the paused display thread.
    board->send("SetMatrixPixel\t30\t30\t1");
    EXPECT_EQ(board->call(board->m.remove, 40, 30), "LCD-Matrix-Board is removed ...");
    EXPECT_EQ(board->call(board->m.move), "40\t30");
    // Not rescaled: beyond the old size the window shows its own black. A running display
    // would redraw there within a few frames, so the window is watched for a bounded time and
    // the first picture drawn there ends the watch.
    const auto watched_until = std::chrono::steady_clock::now() + kPausedWatch;
    bool black = true;
    while (black && std::chrono::steady_clock::now() < watched_until)
        black = all_of(probe.capture(window), {513, 257, 700 - 513, 400 - 257}, kBlack);
    // Black for the whole watch, so no redraw happened while paused.
    EXPECT_TRUE(black);
    EXPECT_EQ(board->call(board->m.resume), "LCD-Matrix-Board-Modull is resumed ...");
    // After resuming, the size reported follows the resize made while paused.
    EXPECT_TRUE(wait_until([&] { return board->call(board->m.size) == "700\t400"; }));
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        return all_of(c, {600, 300, 100, 100}, kOffBackground) &&
               colour_at(c, 0, 0) == kOffBackground;
    }));
    // The dot drawn while paused is on screen too, at the 700 × 400 scale.
    EXPECT_TRUE(
        probe.shows(window, [](const RgbPicture& c) { return colour_at(c, 166, 190) == kOffDot; }));
}

TEST_F(PelmoraWindowTest, StopClosesTheWindowAndStartOpensANewEmptyOne) {
    board->send("SetMatrixPixel\t7\t7\t1");
    ASSERT_TRUE(probe.shows(window, [](const RgbPicture& c) { return dot_is(c, 7, 7, kOffDot); }));
    // Stopping destroys the window at once: the old id no longer exists on the server.
    board->call(board->m.stop);
    EXPECT_FALSE(probe.exists(window));
    ASSERT_TRUE(board->start(100, 120));
    const Window second = board->window();
    // After a stop and a second start, m.thread answers "2".
    EXPECT_EQ(board->call(board->m.thread), "2");
    EXPECT_EQ(probe.geometry(second).x, 100);
    EXPECT_EQ(probe.geometry(second).y, 120);
    EXPECT_TRUE(probe.shows(second, [](const RgbPicture& c) {
        // The new window shows an empty board: the dot drawn before the stop is gone.
        return all_of(c, {0, 0, 513, 257}, kOffBackground);
    }));
}

TEST_F(PelmoraWindowTest, DrawingWhileTheUserResizesReachesTheFinalSize) {
    // Another client drags the border back and forth while this thread draws, so the display
    // thread rescales while dots keep coming.
    std::atomic<bool> drawing{true};
    std::atomic<int> resizes{0};
    std::thread user([&] {
        XSession hand;
        // Sizes move through 400..1099 by 200..599 by steps of 37 and 23, so each request differs
        // from the last one.
        for (int step = 0; drawing; ++step, ++resizes)
            hand.resize(window, 400 + (step * 37) % 700, 200 + (step * 23) % 400);
        // The final size is left until drawing stops, so the last resize always happens after
        // every draw.
        hand.resize(window, 1026, 514);
    });
    auto draw_dots = [&](bool lit) {
        // 600 dots are set row by row: rows 0..3 in full (512) and row 4 up to x 87 (600 − 512 =
        // 88).
        for (int i = 0; i < 600; ++i)
            board->send("SetMatrixPixel\t" + std::to_string(i % 128) + "\t" +
                        std::to_string(i / 128) + "\t" + (lit ? "1" : "0"));
    };
    // At least four rounds that alternately light and clear, and continuing until the other thread
    // has made 100 resizes.
    for (int round = 0; round < 4 || resizes < 100; ++round) draw_dots(round % 2 == 0);
    board->send("ClearMatrixBoard");
    draw_dots(true);
    // A 128 × 2 box lights rows 10 and 11 across the board.
    board->send("DrawMatrixBox\t0\t10\t128\t2\t1");
    drawing = false;
    user.join();
    ASSERT_TRUE(wait_until([&] { return board->call(board->m.size) == "1026\t514"; }));
    // The last picture, at the last size: every dot drawn, the rest background. At twice the
    // scale the middle of dot (x, y) is at (8x + 4, 8y + 4).
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        if (c.width != 1026) return false;
        for (int x = 0; x < 128; ++x)
            for (int y : {0, 1, 2, 3, 4, 10, 11, 20}) {
                // Rows 0..3 lit in full, row 4 up to x 87, rows 10 and 11 from the box; row 20 and
                // what is left of row 4 stay background.
                const bool lit = y < 4 || (y == 4 && x < 88) || y == 10 || y == 11;
                if (!(colour_at(c, 8 * x + 4, 8 * y + 4) == (lit ? kOffDot : kOffBackground)))
                    return false;
            }
        return true;
    }));
}

// The nice value of each of this process's threads.
std::multiset<int> thread_nice_values() {
    // Each entry under /proc/self/task is a thread of this process, modules' display threads
    // included.
    std::multiset<int> values;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return values;
    while (dirent* entry = readdir(dir)) {
        // Skips "." and "..".
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // Fields after the command name in parentheses; nice is field 19 of the line.
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19 && rest >> field; ++i)
            if (i == 19) values.insert(std::stoi(field));
    }
    closedir(dir);
    return values;
}

TEST_F(PelmoraWindowTest, PriorityReachesTheDisplayThreadAndReadsBackAsSet) {
    // Each priority call answers the setting in force before it: the first gives "16", and each
    // later answer is the value set by the call before.
    EXPECT_EQ(board->call(board->m.priority, 1), "16");
    // Priority 1 maps to nice 19 and 8 to nice 5; only one thread, the display thread, may have
    // that value.
    EXPECT_EQ(thread_nice_values().count(19), 1u);  // lowest: the nicest the kernel has
    EXPECT_EQ(board->call(board->m.priority, 8), "1");
    EXPECT_EQ(thread_nice_values().count(5), 1u);
    // Above normal needs privileges: without them the thread stays at 8, and says so.
    EXPECT_EQ(board->call(board->m.priority, 31), "8");
    // Priority 31 would be nice −10, which only a privileged process gets; otherwise the thread
    // keeps nice 5.
    const bool raised = thread_nice_values().count(-10) == 1;
    EXPECT_TRUE(raised || thread_nice_values().count(5) == 1);
    // Priority 0 sets nothing new here; its answer shows whether 31 was taken or the thread stayed
    // at 8.
    EXPECT_EQ(board->call(board->m.priority, 0), raised ? "31" : "8");
}

// Open file descriptors of this process: X connections and wake-up descriptors among them.
int open_descriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

TEST_F(DisplayTest, UnloadingWhileTheDisplayRunsLeavesNothingBehind) {
    // Counted before any module is loaded, so the final count must come back to this.
    const int descriptors = open_descriptors();
    std::vector<Window> windows;
    for (int round = 0; round < 3; ++round) {
        // Alternating the two modules checks that unloading one does not disturb the next being
        // loaded.
        LoadedBoard board(round % 2 ? QUISTEL_PATH : PELMORA_PATH);
        ASSERT_TRUE(board.start(0, 0));
        windows.push_back(board.window());
        board.send("DrawMatrixBox\t0\t0\t10\t10\t1");
        EXPECT_TRUE(probe.exists(windows.back()));
        // While loaded, each module holds descriptors of its own.
        EXPECT_GT(open_descriptors(), descriptors);
    }
    // Gone, or its id already reused by another client of the server.
    for (const Window w : windows)
        EXPECT_NE(probe.property_longs(w, "_NET_WM_PID"), std::vector<long>{getpid()});
    // The board is destroyed at the end of each round, so every descriptor it opened must be
    // closed again.
    EXPECT_EQ(open_descriptors(), descriptors);
}

class QuistelWindowTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (IsSkipped()) return;
        board = std::make_unique<LoadedBoard>(QUISTEL_PATH);
        // The LED board starts at (200, 300), unlike the LCD board's (0, 0).
        ASSERT_TRUE(board->start(200, 300));
        window = board->window();
        ASSERT_NE(window, 0u);
    }
    std::unique_ptr<LoadedBoard> board;
    Window window = 0;
};

TEST_F(QuistelWindowTest, OpensBlackAtTheLedPictureSize) {
    EXPECT_EQ(probe.geometry(window).width, 160);
    EXPECT_EQ(probe.geometry(window).height, 80);
    EXPECT_EQ(probe.geometry(window).x, 200);
    EXPECT_EQ(probe.geometry(window).y, 300);
    EXPECT_EQ(probe.property_text(window, "_NET_WM_NAME"),
              "Vantrel Emulator v0.0.1 - LED-Matrix-Board Add-On v0.0.1 Window");
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        // The LED board is black when off, with no background colour of its own.
        return all_of(c, {0, 0, 160, 80}, kBlack);
    }));
}

TEST_F(QuistelWindowTest, LightsTheFirstLedInOrange) {
    // LED colours hold red in the low byte and green in the next, so 32767 gives red 255, green
    // 127.
    board->send("SetLEDColor\t0\t32767");
    board->send("SetLEDState\t0\t1");
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        // Each of the eight LEDs is a 20-pixel-wide column the full 80 pixels high; LED 0 is x
        // 0..19.
        return all_of(c, {0, 0, 20, 80}, Rgb{255, 127, 0}) && all_of(c, {20, 0, 140, 80}, kBlack);
    }));
}

TEST_F(QuistelWindowTest, AnEnlargedWindowKeepsTheLedsUnscaledTopLeft) {
    board->send("SetLEDColor\t7\t255");
    board->send("SetLEDState\t7\t1");
    probe.resize(window, 320, 160);
    ASSERT_TRUE(wait_until([&] { return board->call(board->m.size) == "320\t160"; }));
    EXPECT_TRUE(probe.shows(window, [](const RgbPicture& c) {
        // Unlike the LCD board, the LED picture is not scaled: LED 7 stays at x 140..159 and
        // everything outside 160 × 80 is black.
        return c.width == 320 && all_of(c, {140, 0, 20, 80}, Rgb{255, 0, 0}) &&
               all_of(c, {160, 0, 160, 160}, kBlack) && all_of(c, {0, 80, 160, 80}, kBlack);
    }));
}

TEST_F(QuistelWindowTest, StopAndStartShowTheLedsAsTheyWere) {
    // A colour written as "$FF0000" is read as hexadecimal; the high byte is blue, so this LED
    // shows blue.
    board->send("SetLEDColor\t2\t$FF0000");
    board->send("SetLEDState\t2\t1");
    board->call(board->m.stop);
    ASSERT_TRUE(board->start(200, 300));
    EXPECT_TRUE(probe.shows(board->window(), [](const RgbPicture& c) {
        // LED 2 is x 40..59; after the stop and start it still has its colour and state.
        return all_of(c, {40, 0, 20, 80}, Rgb{0, 0, 255}) && all_of(c, {0, 0, 40, 80}, kBlack);
    }));
}

TEST_F(DisplayTest, TwoModulesInOneProcessEachHaveTheirWindow) {
    // Both modules are loaded in this one process; each must get its own window and keep its own
    // position.
    LoadedBoard lcd(PELMORA_PATH), led(QUISTEL_PATH);
    ASSERT_TRUE(lcd.start(0, 400));
    ASSERT_TRUE(led.start(600, 400));
    const Window lcd_window = lcd.window(), led_window = led.window();
    EXPECT_NE(lcd_window, led_window);
    // Both drawn from this one thread, in turns.
    for (int i = 0; i < 8; ++i) {
        lcd.send("SetMatrixPixel\t" + std::to_string(10 * i) + "\t5\t1");
        // Colours 32i + 1 have only a red byte, so LED i should show Rgb{32i + 1, 0, 0}.
        led.send("SetLEDColor\t" + std::to_string(i) + "\t" + std::to_string(32 * i + 1));
        led.send("SetLEDState\t" + std::to_string(i) + "\t1");
    }
    EXPECT_TRUE(probe.shows(lcd_window, [](const RgbPicture& c) {
        for (int i = 0; i < 8; ++i)
            if (!dot_is(c, 10 * i, 5, kOffDot)) return false;
        return colour_at(c, 0, 0) == kOffBackground;
    }));
    EXPECT_TRUE(probe.shows(led_window, [](const RgbPicture& c) {
        for (int i = 0; i < 8; ++i)
            if (!all_of(c, {20 * i, 0, 20, 80}, Rgb{32 * i + 1, 0, 0})) return false;
        return true;
    }));
    EXPECT_EQ(lcd.call(lcd.m.move), "0\t400");
    EXPECT_EQ(led.call(led.m.move), "600\t400");
}

// Without a display that can be opened, the headless display answers every export.
TEST(HeadlessFallback, EveryExportAnswersWithoutADisplay) {
    // An empty DISPLAY and a display that cannot be opened must both lead to the headless display.
    for (const char* display : {"", ":4095"}) {
        const char* saved = std::getenv("DISPLAY");
        // setenv changes the whole process, so the old value is kept and put back after each case.
        const std::string restore = saved ? saved : "";
        setenv("DISPLAY", display, 1);
        {
            LoadedBoard board(PELMORA_PATH);
            EXPECT_TRUE(board.start(30, 40)) << display;
            // Even headless, a nonzero window id is reported.
            EXPECT_NE(board.window(), 0u);
            EXPECT_EQ(board.call(board.m.move), "30\t40");
            EXPECT_EQ(board.call(board.m.size), "513\t257");
            // A draw call answers with an empty string, as it does with a display.
            EXPECT_EQ(board.send("SetMatrixPixel\t1\t1\t1"), "");
            EXPECT_EQ(board.call(board.m.remove, 5, 6), "LCD-Matrix-Board is removed ...");
            // The position given to m.remove is reported by m.move without any window behind it.
            EXPECT_EQ(board.call(board.m.move), "5\t6");
        }
        if (saved) {
            setenv("DISPLAY", restore.c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
}

}  // namespace
}  // namespace display_test
