// The LED board's command table. Every other command name is ignored.
#include <string_view>

#include "modules/frame/module_frame.h"
#include "modules/quistel/led_board.h"

namespace quistel {
namespace {

using vantrel::CommandLine;
using Run = void (*)(LedBoard&, const CommandLine&);

struct Command {
    std::string_view name;
    Run run;
};

// Both wait for the display: until the display thread has its window they do nothing, and a
// colour sent that early is lost.
constexpr Command kCommands[] = {
    {"SetLEDColor",
     [](LedBoard& b, const CommandLine& l) { b.set_colour(l.number(2), l.number(3)); }},
    {"SetLEDState", [](LedBoard& b, const CommandLine& l) { b.set_state(l.number(2), l.lit(3)); }},
};

}  // namespace

void LedBoard::execute(const CommandLine& line) {
    const std::string_view name = line.name();
    for (const Command& command : kCommands) {
        if (command.name != name) continue;
        if (!surface().display_up()) return;
        command.run(*this, line);
        return;
    }
}

}  // namespace quistel
