// The console's output operations on the two boards: text at the cursor, new lines with
// scrolling, and the LED lamps. Every command is followed by the fixed pause that lets the
// module window take it in; those pauses set the console's pace.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "apps/lumadex/console_ports.h"

namespace lumadex {

constexpr int kCommandPause_ms = 100;  // after text, clearing, scrolling, light, LED commands
constexpr int kPixelPause_ms = 10;     // after each SetMatrixPixel
// After the start pause, the boards' windows are asked for this often, for so long at most.
constexpr int kDisplayPoll_ms = 10;
constexpr int kDisplayWaitLimit_ms = 5000;
constexpr int kLastTextRow = 6;        // below it the board scrolls
constexpr int kInputColumnLimit = 20;  // keys are taken only while the cursor is left of it
constexpr int kPromptColumn = 4;       // the cursor column right after "CMD>"

// LED numbers and colour numbers (red + 256 green + 65536 blue) of the status lamps.
constexpr int kPowerLed = 0;
constexpr int kFileLed = 1;
constexpr int kKeyboardLed = 2;
constexpr std::int32_t kOrange = 32767;

// Text cursor in 6 × 8 cells. The blinker reads it from its own thread.
struct TextCursor {
    std::atomic<int> column{0};
    std::atomic<int> row{0};
};

// Board coordinates of a text cell's top-left dot.
inline int cell_x(int column) {
    return 6 * column + 1;
}
inline int cell_y(int row) {
    return 8 * row + 1;
}

class BoardOutput {
  public:
    // The cursor is shared with the blinker, which reads it from its own thread.
    BoardOutput(ModulePort& lcd, ModulePort& led, ClockPort& clock, TextCursor& cursor)
        : lcd_(lcd), led_(led), clock_(clock), cursor_(cursor) {}

    // One command to the LCD board, then the pause.
    void lcd_command(const std::string& line, int pause_ms = kCommandPause_ms);
    void set_pixel(int x, int y, int state);  // SetMatrixPixel with its shorter pause

    void clear_board();
    void new_line();
    void write_at_cursor(const std::string& text);
    void print_line(const std::string& text);

    void send_led_color(std::int32_t led, std::int32_t colour);
    void send_led_state(std::int32_t led, int state);
    // The parts are not clamped; the colour number wraps as 32-bit arithmetic does.
    void set_led_rgb(std::int32_t led, std::int32_t red, std::int32_t green, std::int32_t blue);

    TextCursor& cursor() { return cursor_; }
    ModulePort& lcd() { return lcd_; }
    ClockPort& clock() { return clock_; }

  private:
    ModulePort& lcd_;
    ModulePort& led_;
    ClockPort& clock_;
    TextCursor& cursor_;
};

// The colour number of SetLedRgb: red + 256 green + 65536 blue in wrapping 32-bit arithmetic.
std::int32_t colour_number(std::int32_t red, std::int32_t green, std::int32_t blue);

}  // namespace lumadex
