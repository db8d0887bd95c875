// The command reference, vantrel-commands(7): a manual page in roff (man macros) written from
// the boards' command tables, with the command line's syntax, the colour format and the
// answers of the modules' 22 exports.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "tools/command_reference/board_commands.h"

namespace command_reference {

// The page's name and section, as `man` finds it.
inline constexpr std::string_view kPageName = "vantrel-commands";
inline constexpr int kPageSection = 7;

// Writes the page for these boards. Throws std::logic_error when one of the module interface's
// exports has no description here (a new export must be described before the build goes on).
void write_command_reference(std::ostream& out, std::span<const BoardCommands> boards);

// A command line as the reference prints it: TAB, CR, LF and backslash written as \t, \r, \n
// and \\ (as printf and vantrel-send -e read them).
std::string visible_line(std::string_view line);

}  // namespace command_reference
