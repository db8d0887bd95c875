// The LED board's command table (led_commands.cpp): the commands the board carries out, each
// with its documentation. The command reference and vantrel-send read it too.
#pragma once

#include <span>

#include "modules/frame/command_table.h"
#include "modules/quistel/led_board.h"

namespace quistel {

using LedCommand = vantrel::BoardCommand<LedBoard>;

// Every command, in the order the reference lists them.
std::span<const LedCommand> led_commands();

}  // namespace quistel
