/*
 * Builds the family's two board descriptions, each pairing a module file and card identifier with
 * the board's own answer texts and command table, and looks up a board or a command word in them.
 * Both lookups scan linearly and compare strings exactly.
 */
#include "tools/command_reference/board_commands.h"

#include <algorithm>

#include "modules/api/vantrel_module.h"
#include "modules/pelmora/lcd_commands.h"
#include "modules/quistel/led_commands.h"

namespace command_reference {

std::vector<BoardCommands> family_boards() {
    // The boards' texts are constant; a board object is only the way to reach them.
    static const pelmora::LcdBoard lcd;
    static const quistel::LedBoard led;
    return {
        {"LCD matrix board", "Pelmora.dll", VANTREL_CARD_LCD_MATRIX,
         "128 by 64 dots, x 0 (left) to 127 (right), y 0 (top) to 63 (bottom). The board is "
         "the visible matrix: every dot a board command sets appears at once. The Array is an "
         "off-screen matrix of the same size; the Array commands draw there unseen, and "
         "UpdateMatrixBoard shows the whole Array at once. A dot outside the board is not drawn. "
         "Until the board's window is up, every command but the light and scroll commands does "
         "nothing.",
         &lcd.texts(), vantrel::command_docs(pelmora::lcd_commands())},
        {"LED board", "Quistel.dll", VANTREL_CARD_LED_MATRIX,
         "Eight coloured LEDs in a row, numbered 0 to 7 from the left, each with its colour in "
         "a table (black at first). Until the board's window is up, both commands do nothing.",
         &led.texts(), vantrel::command_docs(quistel::led_commands())},
    };
}

// Returns the first board whose card matches byte for byte; the pointer points into `boards` and
// is only good while that vector lives unchanged.
const BoardCommands* board_of_card(const std::vector<BoardCommands>& boards,
                                   std::string_view card) {
    for (const BoardCommands& board : boards)
        if (board.card == card) return &board;
    return nullptr;
}

// An exact, case-sensitive match against each command's name, so "setmatrixpixel" does not match
// "SetMatrixPixel".
bool knows_command(const BoardCommands& board, std::string_view word) {
    return std::any_of(board.commands.begin(), board.commands.end(),
                       [&](const vantrel::CommandDoc& c) { return c.name == word; });
}

}  // namespace command_reference
