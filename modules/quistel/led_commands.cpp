// The LED board's command table: name, fields, what it does and an example, and what it does
// in code. Every other command name is ignored.
#include "modules/quistel/led_commands.h"

#include <string_view>

#include "modules/frame/module_frame.h"

namespace quistel {
namespace {

using vantrel::CommandField;
using vantrel::CommandLine;
using vantrel::FieldKind;

constexpr CommandField kLed{"N", FieldKind::Number, "the LED, counted from the left", "",
                            "0..7; others change nothing"};

constexpr CommandField kColourFields[] = {
    kLed,
    {"C", FieldKind::Colour, "the LED's colour when lit", "", "0..16777215"},
};
constexpr CommandField kStateFields[] = {
    kLed,
    {"S", FieldKind::State, "the LED's state", "", "0 off (black), else lit in its colour"},
};

// Both wait for the display: until the display thread has its window they do nothing, and a
// colour sent that early is lost.
constexpr LedCommand kCommands[] = {
    {{"SetLEDColor", kColourFields,
      "Sets the colour LED N lights in. Nothing changes on the board until its next SetLEDState.",
      "SetLEDColor\t2\t255"},
     true,
     [](LedBoard& b, const CommandLine& l) { b.set_colour(l.number(2), l.number(3)); }},
    {{"SetLEDState", kStateFields, "Lights LED N in its colour, or puts it out.",
      "SetLEDState\t2\t1"},
     true,
     [](LedBoard& b, const CommandLine& l) { b.set_state(l.number(2), l.lit(3)); }},
};

}  // namespace

std::span<const LedCommand> led_commands() {
    return kCommands;
}

void LedBoard::execute(const CommandLine& line) {
    const std::string_view name = line.name();
    for (const LedCommand& command : kCommands) {
        if (command.doc.name != name) continue;
        if (command.needs_display && !surface().display_up()) return;
        command.run(*this, line);
        return;
    }
}

}  // namespace quistel
