// The family's boards as a host sees them: which module, which card identifier, which commands
// (the boards' own command tables) and which answer texts. vantrel-send checks a script's
// command words with it; the command reference is written from it.
#pragma once

#include <string_view>
#include <vector>

#include "modules/frame/board_device.h"
#include "modules/frame/command_table.h"

namespace command_reference {

struct BoardCommands {
    std::string_view title;        // "LCD matrix board"
    std::string_view module_file;  // "Pelmora.dll"
    std::string_view card;         // field 7 of the info line
    std::string_view about;        // what the board is, for the reference's section on it
    const vantrel::ModuleTexts* texts;
    std::vector<vantrel::CommandDoc> commands;
};

// Both boards, the LCD board first.
std::vector<BoardCommands> family_boards();

// The board with this card identifier; null for a module that is none of the family's.
const BoardCommands* board_of_card(const std::vector<BoardCommands>& boards, std::string_view card);

// Whether a command line's first field names one of the board's commands.
bool knows_command(const BoardCommands& board, std::string_view word);

}  // namespace command_reference
