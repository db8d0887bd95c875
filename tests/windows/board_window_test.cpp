// The boards' display windows on Windows (under Wine on the test display): the modules loaded
// by name as a host loads them, their windows found through `window` and handled as a user
// would, and their pixels read back and compared exactly with what the board core shows for
// the same commands, which is what the Linux build puts on its screen.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "modules/pelmora/lcd_board.h"
#include "modules/quistel/led_board.h"
#include "tests/windows/window_probe.h"

namespace windows_test {
namespace {

const std::wstring kLcdTitle =
    L"Vantrel Emulator v0.0.1 - LCD-Matrix-Board Add-On v0.0.2 Window ( Resizetable )";
const std::wstring kLedTitle = L"LED-Matrix-Board Add-On";

// Lines that reach every kind of board command: text with an umlaut (0xFC), boxes, lines,
// the light, scrolling, and the Array shown by UpdateMatrixBoard.
const std::vector<std::string> kDrawing = {
    "WriteMatrixText\t10\t25\tUng\xFCltiger Befehl\t1",
    "DrawMatrixBox\t2\t2\t40\t12\t1",
    "DrawMatrixLine\t0\t63\t127\t40\t1",
    "SetMatrixPixel\t127\t0\t1",
};

picture::RgbPicture lcd_picture(const std::vector<std::string>& commands, int width = 513,
                                int height = 257) {
    pelmora::LcdBoard board;
    return expected_picture(board, commands, width, height);
}

void send_all(LoadedBoard& board, const std::vector<std::string>& commands) {
    for (const std::string& line : commands) EXPECT_EQ(board.send(line), "");
}

class LcdWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        board = std::make_unique<LoadedBoard>("Pelmora.dll");
        ASSERT_TRUE(board->start(30, 40));
        window = board->window();
        ASSERT_TRUE(IsWindow(window));
    }
    std::unique_ptr<LoadedBoard> board;
    HWND window = nullptr;
};

TEST_F(LcdWindowTest, OpensAsAToolWindowAtTheStartPositionWithTheEmptyBoard) {
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(title_of(window), kLcdTitle);
    const auto style = GetWindowLongPtrW(window, GWL_STYLE),
               ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_THICKFRAME) << "sizing border";
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU) << "close box";
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 30);
    EXPECT_EQ(outer.top, 40);
    EXPECT_EQ(board->call(board->m.move), "30\t40");
    EXPECT_EQ(board->call(board->m.size), "513\t257");
    EXPECT_TRUE(shows(window, lcd_picture({})));
    EXPECT_EQ(lcd_picture({}).at(0, 0), picture::rgb(140, 166, 106)) << "light off";
}

TEST_F(LcdWindowTest, CommandsShowTheBoardCorePixels) {
    send_all(*board, kDrawing);
    EXPECT_TRUE(shows(window, lcd_picture(kDrawing)));
    const std::vector<std::string> more = {"EnablePelmoraLight", "ScrollPelmoraUp\t3"};
    send_all(*board, more);
    std::vector<std::string> all = kDrawing;
    all.insert(all.end(), more.begin(), more.end());
    EXPECT_TRUE(shows(window, lcd_picture(all)));
}

TEST_F(LcdWindowTest, ResizeShowsTheBoardSmoothlyScaledToTheNewInnerSize) {
    send_all(*board, kDrawing);
    const struct { int width, height; } sizes[] = {{1026, 514}, {300, 200}, {513, 257}};
    for (const auto& s : sizes) {
        const SIZE outer = outer_size_for(window, s.width, s.height);
        ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
        EXPECT_EQ(board->call(board->m.size),
                  std::to_string(s.width) + "\t" + std::to_string(s.height));
        EXPECT_TRUE(shows(window, lcd_picture(kDrawing, s.width, s.height)))
            << s.width << "x" << s.height;
    }
    // A dot set at the new size appears at that scale at once.
    const SIZE outer = outer_size_for(window, 1026, 514);
    SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    board->send("SetMatrixPixel\t64\t32\t1");
    std::vector<std::string> all = kDrawing;
    all.push_back("SetMatrixPixel\t64\t32\t1");
    EXPECT_TRUE(shows(window, lcd_picture(all, 1026, 514)));
    // resize only answers; the window keeps its size.
    EXPECT_EQ(board->call(board->m.resize, 600, 300), "LCD-Matrix-Board-Modull cannot resize ...");
    EXPECT_EQ(board->call(board->m.size), "1026\t514");
}

TEST_F(LcdWindowTest, TheCloseBoxLeavesTheWindowUp) {
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD_PTR answer = 0;
    // A round trip through the window's queue: both requests have been handled after it.
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &answer));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(board->call(board->m.status), "LCD-Matrix-Board-Modull is runing ...");
    send_all(*board, kDrawing);
    EXPECT_TRUE(shows(window, lcd_picture(kDrawing)));
}

TEST_F(LcdWindowTest, MinimisedItTakesCommandsAndRestoredItShowsTheNewest) {
    ShowWindowAsync(window, SW_MINIMIZE);
    ASSERT_TRUE(wait_until([&] { return IsIconic(window) != FALSE; }));
    send_all(*board, kDrawing);  // answered at once, nothing to show
    EXPECT_EQ(board->call(board->m.size), "513\t257");
    EXPECT_EQ(board->call(board->m.move), "30\t40");
    ShowWindowAsync(window, SW_RESTORE);
    ASSERT_TRUE(wait_until([&] { return !IsIconic(window); }));
    EXPECT_TRUE(shows(window, lcd_picture(kDrawing)));
}

TEST_F(LcdWindowTest, ACoveredWindowRepaintsTheBoard) {
    send_all(*board, kDrawing);
    ASSERT_TRUE(shows(window, lcd_picture(kDrawing)));
    // Something else drew over the board, as a window on top leaves it; then the window is
    // told to paint that part again.
    HDC dc = GetDC(window);
    const RECT spoiled{0, 0, 200, 100};
    FillRect(dc, &spoiled, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(window, dc);
    ASSERT_EQ(capture_inner(window).at(10, 10), 0xFFFFFFu);
    InvalidateRect(window, &spoiled, TRUE);
    EXPECT_TRUE(shows(window, lcd_picture(kDrawing)));
}

TEST_F(LcdWindowTest, MoveAndSizeActOnTheRealWindow) {
    EXPECT_EQ(board->call(board->m.remove, 50, 60), "LCD-Matrix-Board is removed ...");
    EXPECT_EQ(board->call(board->m.move), "50\t60");
    RECT outer{};
    ASSERT_TRUE(wait_until([&] {
        GetWindowRect(window, &outer);
        return outer.left == 50 && outer.top == 60;
    }));
    EXPECT_EQ(board->call(board->m.size), "513\t257");
    // Moved by the user, the window reports where it is.
    SetWindowPos(window, nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(board->call(board->m.move), "7\t9");
}

TEST_F(LcdWindowTest, PriorityIsTheDisplayThreadsWindowsPriority) {
    DWORD thread_id = GetWindowThreadProcessId(window, nullptr);
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, thread_id);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    const struct {
        int set;
        int windows;
    } cases[] = {{1, THREAD_PRIORITY_LOWEST},         {8, THREAD_PRIORITY_BELOW_NORMAL},
                 {2, THREAD_PRIORITY_BELOW_NORMAL},   {-4, THREAD_PRIORITY_BELOW_NORMAL},
                 {16, THREAD_PRIORITY_NORMAL},        {24, THREAD_PRIORITY_ABOVE_NORMAL},
                 {40, THREAD_PRIORITY_ABOVE_NORMAL},  {31, THREAD_PRIORITY_HIGHEST},
                 {32, THREAD_PRIORITY_TIME_CRITICAL}, {0, THREAD_PRIORITY_TIME_CRITICAL}};
    for (const auto& c : cases) {
        board->call(board->m.priority, c.set);
        EXPECT_EQ(GetThreadPriority(thread), c.windows) << c.set;
    }
    CloseHandle(thread);
}

TEST_F(LcdWindowTest, PausedTheHostGoesOnAndResumedTheWindowCatchesUp) {
    EXPECT_EQ(board->call(board->m.pause), "LCD-Matrix-Board-Modull is paused ...");
    // None of these waits for the paused display thread.
    send_all(*board, kDrawing);
    EXPECT_EQ(board->call(board->m.remove, 20, 30), "LCD-Matrix-Board is removed ...");
    EXPECT_EQ(board->call(board->m.move), "20\t30");
    EXPECT_EQ(board->call(board->m.size), "513\t257");
    // The user resizes the paused window: followed only after resume.
    const SIZE outer = outer_size_for(window, 700, 350);
    SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    EXPECT_EQ(board->call(board->m.resume), "LCD-Matrix-Board-Modull is resumed ...");
    EXPECT_TRUE(shows(window, lcd_picture(kDrawing, 700, 350)));
    EXPECT_EQ(board->call(board->m.move), "20\t30");
}

// A paused board still answers its window's messages: the system asks with a time-out and
// treats a window that does not answer within it as hung.
TEST_F(LcdWindowTest, PausedTheWindowStillAnswersItsMessages) {
    const UINT kAnswerMs = 1000;
    POINT inside{10, 10};
    ClientToScreen(window, &inside);
    const struct {
        UINT message;
        LPARAM l;
        DWORD_PTR answer;
    } cases[] = {{WM_NULL, 0, 0},
                 {WM_GETTEXTLENGTH, 0, kLcdTitle.size()},
                 {WM_NCHITTEST, MAKELPARAM(inside.x, inside.y), HTCLIENT}};
    board->call(board->m.pause);
    for (const auto& c : cases) {
        DWORD_PTR answer = ~DWORD_PTR{0};
        EXPECT_TRUE(SendMessageTimeoutW(window, c.message, 0, c.l, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                        kAnswerMs, &answer))
            << "message " << c.message;
        EXPECT_EQ(answer, c.answer) << "message " << c.message;
    }
    board->call(board->m.resume);
    send_all(*board, kDrawing);
    EXPECT_TRUE(shows(window, lcd_picture(kDrawing)));
}

// While the user drags the border, the system's own size loop runs on the display thread: the
// board keeps showing pictures at the size of the moment, and stop does not wait for the user.
class SizeLoopTest : public LcdWindowTest {
  protected:
    void SetUp() override {
        LcdWindowTest::SetUp();
        thread = GetWindowThreadProcessId(window, nullptr);
        PostMessageW(window, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, 0);
        ASSERT_TRUE(wait_until([&] { return in_size_loop(); })) << "the size loop began";
    }
    void TearDown() override {
        // The user lets go, should the loop still run.
        if (IsWindow(window)) PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    bool in_size_loop() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMOVESIZE);
    }
    DWORD thread = 0;
};

TEST_F(SizeLoopTest, CommandsAndSizeChangesAreShownDuringTheLoop) {
    send_all(*board, kDrawing);
    EXPECT_TRUE(shows(window, lcd_picture(kDrawing)));
    const struct { int width, height; } sizes[] = {{700, 350}, {400, 300}};
    for (const auto& s : sizes) {
        const SIZE outer = outer_size_for(window, s.width, s.height);
        SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
        EXPECT_TRUE(shows(window, lcd_picture(kDrawing, s.width, s.height)))
            << s.width << "x" << s.height;
    }
    EXPECT_TRUE(in_size_loop()) << "all of it inside the loop";
}

TEST_F(SizeLoopTest, StopEndsTheLoopAndTheWindow) {
    const auto kStopLimit = std::chrono::seconds(3);
    auto stopped = std::async(std::launch::async, [&] { return board->call(board->m.stop); });
    const bool in_time = stopped.wait_for(kStopLimit) == std::future_status::ready;
    EXPECT_TRUE(in_time) << "stop waited for the user to let go";
    if (!in_time) PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(stopped.get(), "LCD-Matrix-Board-Modull is closed ...");
    EXPECT_FALSE(IsWindow(window));
}

// Moved onto a monitor of another scale, the window goes where the system suggests and keeps
// its inner size: the board's dots stay one pixel each, exactly the core's picture.
TEST_F(LcdWindowTest, OnAMonitorOfAnotherScaleTheDotsStayUnstretched) {
    send_all(*board, kDrawing);
    const struct {
        UINT dpi;
        int x, y;
    } cases[] = {{120, 200, 100}, {144, 60, 80}, {96, 30, 40}};  // 125 %, 150 %, 100 %
    for (const auto& c : cases) {
        // The suggestion scales the whole window, inner area included.
        RECT suggested{c.x, c.y, c.x + MulDiv(513, c.dpi, 96), c.y + MulDiv(257, c.dpi, 96)};
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        RECT outer{}, inner{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &inner);
        EXPECT_EQ(outer.left, c.x) << c.dpi;
        EXPECT_EQ(outer.top, c.y) << c.dpi;
        EXPECT_EQ(inner.right, 513) << c.dpi;
        EXPECT_EQ(inner.bottom, 257) << c.dpi;
        EXPECT_TRUE(shows(window, lcd_picture(kDrawing))) << c.dpi;
    }
}

TEST_F(LcdWindowTest, HostileCommandLinesLeaveTheSameBoardAsInTheCore) {
    const std::vector<std::string> hostile = {
        std::string(100000, 'A'),
        "WriteMatrixText\t-2147483648\t2147483647\t" + std::string(5000, '\xFF') + "\t1",
        "DrawMatrixBox\t$FFFFFFFF\t%1111\t-99999999999\t99999999999\t1",
        "DrawMatrixLine\t-1000000\t-1000000\t1000000\t1000000\t1",
        std::string(2000, '\t'),
        "SetMatrixPixel",
        "ScrollPelmoraUp\t-2147483648",
        "ScrollPelmoraDown\t2147483647",
        "WriteMatrixText\t0\t0\t\x80\x81\x8D\x8F\x90\x9D\xA0\t1",
        "",
    };
    send_all(*board, hostile);
    EXPECT_EQ(board->call(board->m.ready), "yes");
    EXPECT_TRUE(shows(window, lcd_picture(hostile)));
    EXPECT_EQ(board->call(board->m.setcommand, nullptr), "");
}

TEST(TwoModulesInOneHost, EachHasItsOwnWindowAndThread) {
    LoadedBoard lcd("Pelmora.dll"), led("Quistel.dll");
    ASSERT_TRUE(lcd.start(0, 0));
    ASSERT_TRUE(led.start(600, 0));
    HWND lcd_window = lcd.window(), led_window = led.window();
    ASSERT_TRUE(IsWindow(lcd_window));
    ASSERT_TRUE(IsWindow(led_window));
    EXPECT_NE(GetWindowThreadProcessId(lcd_window, nullptr),
              GetWindowThreadProcessId(led_window, nullptr));
    EXPECT_EQ(led.call(led.m.move), "600\t0");
    EXPECT_NE(title_of(led_window).find(kLedTitle), std::wstring::npos);

    const std::vector<std::string> leds = {"SetLEDColor\t1\t255", "SetLEDState\t1\t1",
                                           "SetLEDState\t3\t1"};
    send_all(lcd, kDrawing);
    send_all(led, leds);
    EXPECT_TRUE(shows(lcd_window, lcd_picture(kDrawing)));
    const std::string led_size = led.call(led.m.size);
    const int width = std::stoi(led_size),
              height = std::stoi(led_size.substr(led_size.find('\t') + 1));
    quistel::LedBoard led_core;
    EXPECT_TRUE(shows(led_window, expected_picture(led_core, leds, width, height)));
    // Pausing one leaves the other answering.
    lcd.call(lcd.m.pause);
    led.send("SetLEDState\t3\t0");
    quistel::LedBoard led_core_after;
    std::vector<std::string> after = leds;
    after.push_back("SetLEDState\t3\t0");
    EXPECT_TRUE(shows(led_window, expected_picture(led_core_after, after, width, height)));
}

// Each start's own display thread ends with stop, also from a pause, and takes its window
// along; the module's last unload then unmaps it, as nothing of it runs any more.
TEST(Stopping, EndsTheDisplayThreadAndItsWindowAndTheUnloadUnmapsTheModule) {
    for (bool paused : {false, true}) {
        HWND window = nullptr;
        HANDLE thread = nullptr;
        {
            LoadedBoard board("Pelmora.dll");
            ASSERT_TRUE(board.start(10, 20));
            window = board.window();
            thread = window_thread(window);
            ASSERT_NE(thread, nullptr);
            ASSERT_NE(GetThreadId(thread), GetCurrentThreadId());
            send_all(board, kDrawing);
            if (paused) board.call(board.m.pause);
            EXPECT_FALSE(ended(thread));
            EXPECT_EQ(board.call(board.m.stop), "LCD-Matrix-Board-Modull is closed ...");
            EXPECT_FALSE(IsWindow(window)) << "stop returns once the window is gone";
            EXPECT_TRUE(wait_until([&] { return ended(thread); })) << "paused: " << paused;
            EXPECT_EQ(board.call(board.m.status), "LCD-Matrix-Board-Modull is stoped ...");
        }
        CloseHandle(thread);
        EXPECT_TRUE(wait_until([] { return GetModuleHandleW(L"Pelmora.dll") == nullptr; }))
            << "paused: " << paused;
        EXPECT_EQ(windows_titled(kLcdTitle), 0);
    }
}

}  // namespace
}  // namespace windows_test
