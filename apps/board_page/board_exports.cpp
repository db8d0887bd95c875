// The boards' web page's binding: one board of each kind, each behind its own module frame,
// with the 22 operations a host calls exported to the page's script as lcd_<name> and
// led_<name> (vantrel_module.h states their contracts), and the conversions the page needs to
// speak to the boards as vantrel-send does; an SWR picture drawn as the board console's draw
// command draws it, through the console's own drawing.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/lumadex/board_output.h"
#include "apps/lumadex/picture_editing.h"
#include "apps/lumadex/swr_picture.h"
#include "modules/api/vantrel_module.h"
#include "modules/frame/call_recorder.h"
#include "modules/frame/command_line.h"
#include "modules/frame/module_frame.h"
#include "modules/pelmora/lcd_board.h"
#include "modules/quistel/led_board.h"
#include "shared/text/cp1252.h"

namespace {

// The boards outlive their frames, whose destructors end the displays.
pelmora::LcdBoard lcd_board;
vantrel::ModuleFrame lcd_frame(lcd_board);
quistel::LedBoard led_board;
vantrel::ModuleFrame led_frame(led_board);

// A board as the console's output sees it: its command lines go to the board's frame.
class FramePort final : public lumadex::ModulePort {
  public:
    explicit FramePort(vantrel::ModuleFrame& frame) : frame_(frame) {}
    void init() override { frame_.init(); }
    void start(std::int32_t x, std::int32_t y) override { frame_.start(x, y); }
    void command(const std::string& line) override { frame_.setcommand(line.c_str()); }
    bool display_up() override { return frame_.display_up(); }

  private:
    vantrel::ModuleFrame& frame_;
};

// The page draws at once: the console's pauses are there for a window of its own time.
class NoPauses final : public lumadex::ClockPort {
  public:
    void sleep_ms(int) override {}
};

// A text converted for the page; valid until the next conversion, as the exports' answers are
// until the next call.
std::string converted;

}  // namespace

// As a module library answers: anything thrown (no memory) is "error".
#define BOARD_PAGE_EXPORT(board, name, params, args)                    \
    extern "C" EMSCRIPTEN_KEEPALIVE const char* board##_##name params { \
        try {                                                           \
            return board##_frame.name args;                             \
        } catch (...) {                                                 \
            return "error";                                             \
        }                                                               \
    }
#define BOARD_PAGE_LCD_EXPORT(name, params, args) BOARD_PAGE_EXPORT(lcd, name, params, args)
#define BOARD_PAGE_LED_EXPORT(name, params, args) BOARD_PAGE_EXPORT(led, name, params, args)
VANTREL_MODULE_EXPORTS(BOARD_PAGE_LCD_EXPORT)
VANTREL_MODULE_EXPORTS(BOARD_PAGE_LED_EXPORT)
#undef BOARD_PAGE_LED_EXPORT
#undef BOARD_PAGE_LCD_EXPORT
#undef BOARD_PAGE_EXPORT

// A "!name" line's number, read as vantrel-send reads it.
extern "C" EMSCRIPTEN_KEEPALIVE std::int32_t board_page_number(const char* text) {
    return vantrel::parse_number(text);
}

// The page's text (UTF-8) as the boards' Windows-1252, and back.
extern "C" EMSCRIPTEN_KEEPALIVE const char* board_page_to_board_text(const char* utf8) {
    converted = text::utf8_to_cp1252(utf8);
    return converted.c_str();
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* board_page_from_board_text(const char* board_text) {
    converted = text::cp1252_to_utf8(board_text);
    return converted.c_str();
}

// A line of a recording (VANTREL_RECORD) as "CARD<TAB>MICROSECONDS<TAB>LINE", the line with
// its escapes undone; "" for a line that is none (vantrel-send then plays it as it stands).
extern "C" EMSCRIPTEN_KEEPALIVE const char* board_page_recorded_line(const char* board_text) {
    const auto recorded = vantrel::parse_recorded_line(board_text);
    converted.clear();
    if (recorded)
        converted =
            recorded->card + '\t' + std::to_string(recorded->microseconds) + '\t' + recorded->line;
    return converted.c_str();
}

// The board console's "draw FILE" with the file's bytes: the LCD board cleared and the
// picture's lit pixels set, the file lamp on the LED board lit green while it reads.
extern "C" EMSCRIPTEN_KEEPALIVE void board_page_draw_swr(const std::uint8_t* bytes, int size) {
    FramePort lcd(lcd_frame), led(led_frame);
    NoPauses clock;
    lumadex::TextCursor cursor;
    lumadex::BoardOutput out(lcd, led, clock, cursor);
    out.new_line();
    out.set_led_rgb(lumadex::kFileLed, 0, 255, 0);
    out.clear_board();
    lumadex::draw_picture(out, lumadex::SwrPicture::from_file_bytes(
                                   std::vector<std::uint8_t>(bytes, bytes + std::max(size, 0))));
    out.set_led_rgb(lumadex::kFileLed, 0, 0, 0);
}
