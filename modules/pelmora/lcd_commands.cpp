// The LCD board's command table: name, fields, what it does and an example, whether it waits
// for the display, and what it does in code.
#include "modules/pelmora/lcd_commands.h"

#include <string_view>

#include "modules/frame/module_frame.h"

namespace pelmora {
namespace {

using vantrel::CommandField;
using vantrel::CommandLine;
using vantrel::FieldKind;

// Short names keep the table rows to the point.
constexpr Target B = Target::Board;
constexpr Target A = Target::Array;

// The fields, shared by the commands that read them alike.
constexpr CommandField kX{"X", FieldKind::Number, "column", "dots", "0 (left) to 127 (right)"};
constexpr CommandField kY{"Y", FieldKind::Number, "row", "dots", "0 (top) to 63 (bottom)"};
constexpr CommandField kS{"S", FieldKind::State, "the dots' state", "", "0 unlit, else lit"};

// Shared by SetMatrixPixel and SetArrayPixel, read as numbers at indexes 2 and 3 and the state at
// index 4.
constexpr CommandField kDot[] = {kX, kY, kS};
// 1024 bytes cover 64 rows of 16. write_array_byte drops any N outside 0..1023.
constexpr CommandField kByte[] = {
    {"N", FieldKind::Number, "Array byte: row N div 16, byte N mod 16 of the row", "bytes",
     "0..1023; others change nothing"},
    {"V", FieldKind::Number, "the byte's new dots, most significant bit leftmost", "",
     "its low 8 bits are used"},
};
// Used by both text commands: X and Y at indexes 2 and 3, TEXT at 4, S at 5.
constexpr CommandField kText[] = {
    kX,
    kY,
    {"TEXT", FieldKind::Text,
     "characters of the 5 by 7 font, 6 dots apart; CR goes 8 rows down, LF back to X", "",
     "letters drawn as capitals; a character without a glyph leaves its cell empty"},
    kS,
};
// draw_box clips to the board, so W or H of 0 or less leaves an empty range.
constexpr CommandField kBox[] = {
    {"X", FieldKind::Number, "left column", "dots", "0..127"},
    {"Y", FieldKind::Number, "top row", "dots", "0..63"},
    {"W", FieldKind::Number, "width", "dots", "0 or less draws nothing"},
    {"H", FieldKind::Number, "height", "dots", "0 or less draws nothing"},
    kS,
};
// draw_line subtracts one from W and H, so the first dot is part of the extent.
constexpr CommandField kLine[] = {
    {"X", FieldKind::Number, "column of the first dot", "dots", "0..127"},
    {"Y", FieldKind::Number, "row of the first dot", "dots", "0..63"},
    {"W", FieldKind::Number, "extent across, the first dot counted", "dots",
     "negative runs leftwards"},
    {"H", FieldKind::Number, "extent down, the first dot counted", "dots", "negative runs upwards"},
    kS,
};
// The row commands pass L as W and a fixed H of 1, so dy is 0 and the line runs L dots to the
// right.
constexpr CommandField kRow[] = {
    {"X", FieldKind::Number, "column of the first dot", "dots", "0..127"},
    {"Y", FieldKind::Number, "row", "dots", "0..63"},
    {"L", FieldKind::Number, "length, going right", "dots", "1 or more"},
    kS,
};
// The column commands pass a fixed W of 1 and L as H, so the line runs L dots down.
constexpr CommandField kColumn[] = {
    {"X", FieldKind::Number, "column", "dots", "0..127"},
    {"Y", FieldKind::Number, "row of the first dot", "dots", "0..63"},
    {"L", FieldKind::Number, "length, going down", "dots", "1 or more"},
    kS,
};
// Board rows become 4 pixel rows each inside scroll_board, which clamps the shift to the picture's
// height.
constexpr CommandField kBoardRows[] = {
    {"N", FieldKind::Number, "how far", "dot rows", "0..64; 64 or more empties the board"},
};
// scroll_array clamps the count to 64 rows, which clears the whole Array.
constexpr CommandField kArrayRows[] = {
    {"N", FieldKind::Number, "how far", "rows", "0..64; 64 or more clears the Array"},
};

// The board is the visible matrix, where every dot appears as it is set; the Array is the
// off-screen one, shown only by UpdateMatrixBoard.
constexpr LcdCommand kCommands[] = {
    {{"SetMatrixPixel", kDot, "Sets one dot of the board.", "SetMatrixPixel\t5\t6\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) { b.set_dot(B, l.number(2), l.number(3), l.lit(4)); }},
    {{"SetArrayPixel", kDot, "Sets one dot of the Array.", "SetArrayPixel\t9\t2\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) { b.set_dot(A, l.number(2), l.number(3), l.lit(4)); }},
    {{"WriteMAXArrayByte", kByte, "Sets eight dots of the Array in one go.",
      "WriteMAXArrayByte\t33\t$F0"},
     true,
     [](LcdBoard& b, const CommandLine& l) { b.write_array_byte(l.number(2), l.number(3)); }},
    {{"UpdateMatrixBoard",
      {},
      "Shows the Array: paints every dot of the board from it at once.",
      "UpdateMatrixBoard"},
     true,
     [](LcdBoard& b, const CommandLine&) { b.update_board(); }},
    {{"ClearMatrixBoard",
      {},
      "Fills the whole board with the background colour.",
      "ClearMatrixBoard"},
     true,
     [](LcdBoard& b, const CommandLine&) { b.clear_board(); }},
    {{"ClearMatrixArray", {}, "Clears every dot of the Array.", "ClearMatrixArray"},
     true,
     [](LcdBoard& b, const CommandLine&) { b.clear_array(); }},
    {{"WriteMatrixText", kText,
      "Writes a text on the board, its first character's top left at (X, Y).",
      "WriteMatrixText\t10\t25\tHello\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) {
         // The fourth value is taken as raw text, and the state follows it at index 5.
         b.draw_text(B, l.number(2), l.number(3), l.field(4), l.lit(5));
     }},
    {{"WriteArrayText", kText,
      "Writes a text into the Array, its first character's top left at (X, Y).",
      "WriteArrayText\t0\t0\tCMD>\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_text(A, l.number(2), l.number(3), l.field(4), l.lit(5));
     }},
    {{"DrawMatrixBox", kBox, "Fills a rectangle of W by H dots on the board.",
      "DrawMatrixBox\t9\t24\t109\t17\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) {
         // The example fills columns 9..117 and rows 24..40.
         b.draw_box(B, l.number(2), l.number(3), l.number(4), l.number(5), l.lit(6));
     }},
    {{"DrawArrayBox", kBox, "Fills a rectangle of W by H dots in the Array.",
      "DrawArrayBox\t0\t0\t8\t4\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_box(A, l.number(2), l.number(3), l.number(4), l.number(5), l.lit(6));
     }},
    {{"DrawMatrixLine", kLine,
      "Draws a line on the board from (X, Y) towards (X + W - 1, Y + H - 1).",
      "DrawMatrixLine\t0\t0\t10\t4\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) {
         // The example's last dot is (9, 3): W - 1 = 9 across and H - 1 = 3 down.
         b.draw_line(B, l.number(2), l.number(3), l.number(4), l.number(5), l.lit(6));
     }},
    {{"DrawArrayLine", kLine,
      "Draws a line in the Array from (X, Y) towards (X + W - 1, Y + H - 1).",
      "DrawArrayLine\t0\t63\t128\t-64\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) {
         // The example starts at the bottom-left corner. Its end, (127, -2), is off the board, so
         // the line stops as soon as its row would pass above row 0.
         b.draw_line(A, l.number(2), l.number(3), l.number(4), l.number(5), l.lit(6));
     }},
    {{"DrawMatrixLineX", kRow, "Draws a row of L dots on the board.",
      "DrawMatrixLineX\t10\t5\t4\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) {
         // The example lights dots 10..13 of row 5.
         b.draw_line(B, l.number(2), l.number(3), l.number(4), 1, l.lit(5));
     }},
    {{"DrawArrayLineX", kRow, "Draws a row of L dots in the Array.",
      "DrawArrayLineX\t0\t10\t128\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) {
         b.draw_line(A, l.number(2), l.number(3), l.number(4), 1, l.lit(5));
     }},
    {{"DrawMatrixLineY", kColumn, "Draws a column of L dots on the board.",
      "DrawMatrixLineY\t64\t0\t64\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) {
         // The example draws column 64 over all 64 rows.
         b.draw_line(B, l.number(2), l.number(3), 1, l.number(4), l.lit(5));
     }},
    {{"DrawArrayLineY", kColumn, "Draws a column of L dots in the Array.",
      "DrawArrayLineY\t127\t0\t64\t1"},
     true,
     [](LcdBoard& b, const CommandLine& l) {
         // The rows after this one set needs_display to false, so execute runs them even before
         // the display is up; the board scrolls still draw nothing until the picture exists.
         b.draw_line(A, l.number(2), l.number(3), 1, l.number(4), l.lit(5));
     }},
    // The light and the scrolls work on the picture itself, also before the display is up.
    {{"EnablePelmoraLight",
      {},
      "Switches the backlight on: the board turns blue, its dots dark blue.",
      "EnablePelmoraLight"},
     false,
     [](LcdBoard& b, const CommandLine&) { b.set_light(true); }},
    {{"DisablePelmoraLight",
      {},
      "Switches the backlight off: the board turns green, its dots dark green (as at the start).",
      "DisablePelmoraLight"},
     false,
     [](LcdBoard& b, const CommandLine&) { b.set_light(false); }},
    {{"ScrollPelmoraUp", kBoardRows,
      "Moves the board up by N dot rows; the rows that come in at the bottom are empty.",
      "ScrollPelmoraUp\t8"},
     false,
     [](LcdBoard& b, const CommandLine& l) { b.scroll_board(l.number(2), true); }},
    {{"ScrollPelmoraDown", kBoardRows,
      "Moves the board down by N dot rows; the rows that come in at the top are empty.",
      "ScrollPelmoraDown\t8"},
     false,
     [](LcdBoard& b, const CommandLine& l) { b.scroll_board(l.number(2), false); }},
    {{"ScrollLCDArrayUp", kArrayRows,
      "Moves the Array up by N rows; the rows that come in at the bottom are clear.",
      "ScrollLCDArrayUp\t1"},
     false,
     [](LcdBoard& b, const CommandLine& l) { b.scroll_array(l.number(2), true); }},
    {{"ScrollLCDArrayDown", kArrayRows,
      "Moves the Array down by N rows; the rows that come in at the top are clear.",
      "ScrollLCDArrayDown\t1"},
     false,
     [](LcdBoard& b, const CommandLine& l) { b.scroll_array(l.number(2), false); }},
};

}  // namespace

// The span views the namespace-scope table in its listed order, and stays valid for the program's
// life.
std::span<const LcdCommand> lcd_commands() {
    return kCommands;
}

// Finds the row whose name equals the line's name exactly; the first match wins. A name with no
// row does nothing.
void LcdBoard::execute(const CommandLine& line) {
    const std::string_view name = line.name();
    for (const LcdCommand& command : kCommands) {
        if (command.doc.name != name) continue;
        // A command that waits for the display is dropped, not held back. This includes the
        // Array-only ones such as SetArrayPixel and ClearMatrixArray, so Array drawing sent before
        // the display is up is lost.
        if (command.needs_display && !surface().display_up()) return;
        // The row's function reads its own fields from the line by index, starting at 2.
        command.run(*this, line);
        return;
    }
}

}  // namespace pelmora
