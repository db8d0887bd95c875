// The blinker's thread: what it sends, and that stopping waits for a send in progress.
#include "apps/lumadex/cursor_blinker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/apps/lumadex/console_fakes.h"

namespace lumadex::testing {
namespace {

using namespace std::chrono_literals;

// A module whose commands take a while, so that a stop can arrive during one.
class SlowModule final : public ModulePort {
  public:
    void init() override {}
    void start(std::int32_t, std::int32_t) override {}
    bool display_up() override { return true; }
    void command(const std::string& line) override {
        in_call = true;
        std::this_thread::sleep_for(30ms);
        {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        }
        in_call = false;
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return lines;
    }
    std::atomic<bool> in_call{false};
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST(CursorBlinker, LightsThenClearsTheUnderscoreAtTheCurrentCursor) {
    SlowModule lcd;
    TextCursor cursor;
    cursor.column = 4;
    cursor.row = 2;
    CursorBlinker blinker(lcd, cursor, 5);
    blinker.start();
    while (lcd.taken().size() < 2) std::this_thread::sleep_for(1ms);
    cursor.column = 7;  // read afresh for every send
    while (lcd.taken().size() < 4) std::this_thread::sleep_for(1ms);
    blinker.stop();
    const auto lines = lcd.taken();
    EXPECT_EQ(lines[0], "WriteMatrixText\t25\t17\t_\t1");
    EXPECT_EQ(lines[1], "WriteMatrixText\t25\t17\t_\t0");
    EXPECT_EQ(lines[3], "WriteMatrixText\t43\t17\t_\t0");
}

TEST(CursorBlinker, StopLetsTheSendInProgressFinishAndNoMoreFollow) {
    SlowModule lcd;
    TextCursor cursor;
    CursorBlinker blinker(lcd, cursor, 500);
    for (int round = 0; round < 5; ++round) {
        blinker.start();
        while (!lcd.in_call) std::this_thread::sleep_for(1ms);
        blinker.stop();  // arrives during the 30 ms send
        EXPECT_FALSE(lcd.in_call);
        const size_t after_stop = lcd.taken().size();
        EXPECT_EQ(after_stop, static_cast<size_t>(round + 1));
        std::this_thread::sleep_for(40ms);
        EXPECT_EQ(lcd.taken().size(), after_stop);
        // Every start begins again with the lit underscore.
        EXPECT_EQ(lcd.taken().back(), "WriteMatrixText\t1\t1\t_\t1");
    }
}

TEST(CursorBlinker, StopDuringThePauseReturnsAtOnce) {
    SlowModule lcd;
    TextCursor cursor;
    CursorBlinker blinker(lcd, cursor, 500);
    blinker.start();
    while (lcd.taken().empty()) std::this_thread::sleep_for(1ms);
    const auto t0 = std::chrono::steady_clock::now();
    blinker.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 400ms);
    blinker.stop();  // a second stop is harmless
}

// The whole command loop with the real blinker: the main task and the blinker never call a
// module at the same time.
TEST(CursorBlinker, NeverOverlapsWithTheCommandLoop) {
    EventLog log;
    RecordingModule lcd(log, "lcd"), led(log, "led");
    ScriptedKeyboard keyboard;
    struct RealTime final : ClockPort {
        void sleep_ms(int ms) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10));
        }
    } clock;
    MemoryFiles files;
    LoggingDialogs dialogs(log);
    TextCursor cursor;
    lcd.call_time = std::chrono::microseconds(300);
    CursorBlinker blinker(lcd, cursor, 3);
    Console console({lcd, led, keyboard, clock, files, dialogs, blinker, cursor});
    cursor.column = 4;
    keyboard.add({}, 30);
    keyboard.type_line("set 1 2 3");
    keyboard.add({}, 30);
    keyboard.type_line("exit");
    console.run();
    EXPECT_FALSE(lcd.overlapped());
    int blinks = 0;
    for (auto& e : log.take())
        if (e.find("\t_\t") != std::string::npos) ++blinks;
    EXPECT_GT(blinks, 0);
}

}  // namespace
}  // namespace lumadex::testing
