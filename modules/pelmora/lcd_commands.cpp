// The LCD board's command table: name, whether it waits for the display, and what it does.
#include <string_view>

#include "modules/frame/module_frame.h"
#include "modules/pelmora/lcd_board.h"

namespace pelmora {
namespace {

using vantrel::CommandLine;
using Run = void (*)(LcdBoard&, const CommandLine&);

struct Command {
    std::string_view name;
    // Until the display thread has its window, these do nothing at all.
    bool needs_display;
    Run run;
};

constexpr Target B = Target::Board;
constexpr Target A = Target::Array;

// Fields from 2 on: X, Y, ... as each command lists them.
constexpr Command kCommands[] = {
    {"SetMatrixPixel", true,
     [](LcdBoard& b, const CommandLine& l) { b.set_dot(B, l.number(2), l.number(3), l.lit(4)); }},
    {"SetArrayPixel", true,
     [](LcdBoard& b, const CommandLine& l) { b.set_dot(A, l.number(2), l.number(3), l.lit(4)); }},
    {"WriteMAXArrayByte", true,
     [](LcdBoard& b, const CommandLine& l) { b.write_array_byte(l.number(2), l.number(3)); }},
    {"UpdateMatrixBoard", true, [](LcdBoard& b, const CommandLine&) { b.update_board(); }},
    {"ClearMatrixBoard", true, [](LcdBoard& b, const CommandLine&) { b.clear_board(); }},
    {"ClearMatrixArray", true, [](LcdBoard& b, const CommandLine&) { b.clear_array(); }},
    {"WriteMatrixText", true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_text(B, l.number(2), l.number(3), l.field(4), l.lit(5));
     }},
    {"WriteArrayText", true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_text(A, l.number(2), l.number(3), l.field(4), l.lit(5));
     }},
    {"DrawMatrixBox", true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_box(B, l.number(2), l.number(3), l.number(4), l.number(5), l.lit(6));
     }},
    {"DrawArrayBox", true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_box(A, l.number(2), l.number(3), l.number(4), l.number(5), l.lit(6));
     }},
    {"DrawMatrixLine", true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_line(B, l.number(2), l.number(3), l.number(4), l.number(5), l.lit(6));
     }},
    {"DrawArrayLine", true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_line(A, l.number(2), l.number(3), l.number(4), l.number(5), l.lit(6));
     }},
    {"DrawMatrixLineX", true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_line(B, l.number(2), l.number(3), l.number(4), 1, l.lit(5));
     }},
    {"DrawArrayLineX", true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_line(A, l.number(2), l.number(3), l.number(4), 1, l.lit(5));
     }},
    {"DrawMatrixLineY", true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_line(B, l.number(2), l.number(3), 1, l.number(4), l.lit(5));
     }},
    {"DrawArrayLineY", true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_line(A, l.number(2), l.number(3), 1, l.number(4), l.lit(5));
     }},
    {"EnablePelmoraLight", false, [](LcdBoard& b, const CommandLine&) { b.set_light(true); }},
    {"DisablePelmoraLight", false, [](LcdBoard& b, const CommandLine&) { b.set_light(false); }},
    {"ScrollPelmoraUp", false,
     [](LcdBoard& b, const CommandLine& l) { b.scroll_board(l.number(2), true); }},
    {"ScrollPelmoraDown", false,
     [](LcdBoard& b, const CommandLine& l) { b.scroll_board(l.number(2), false); }},
    {"ScrollLCDArrayUp", false,
     [](LcdBoard& b, const CommandLine& l) { b.scroll_array(l.number(2), true); }},
    {"ScrollLCDArrayDown", false,
     [](LcdBoard& b, const CommandLine& l) { b.scroll_array(l.number(2), false); }},
};

}  // namespace

void LcdBoard::execute(const CommandLine& line) {
    const std::string_view name = line.name();
    for (const Command& command : kCommands) {
        if (command.name != name) continue;
        if (command.needs_display && !surface().display_up()) return;
        command.run(*this, line);
        return;
    }
}

}  // namespace pelmora
