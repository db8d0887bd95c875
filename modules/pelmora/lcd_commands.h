// The LCD board's command table (lcd_commands.cpp): the commands the board carries out, each
// with its documentation. The command reference and vantrel-send read it too.
#pragma once

#include <span>

#include "modules/frame/command_table.h"
#include "modules/pelmora/lcd_board.h"

namespace pelmora {

using LcdCommand = vantrel::BoardCommand<LcdBoard>;

// Every command, in the order the reference lists them.
std::span<const LcdCommand> lcd_commands();

}  // namespace pelmora
