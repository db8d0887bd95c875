// The board console: boots the two boards, runs the command loop and the orderly part of the
// shutdown. Unloading the modules and deleting their files is the host's part (it is the same
// for "exit", the EXIT button and a signal).
#pragma once

#include <string>
#include <string_view>

#include "apps/lumadex/board_output.h"
#include "apps/lumadex/command_fields.h"
#include "apps/lumadex/console_ports.h"

namespace lumadex {

class Console {
  public:
    explicit Console(const ConsolePorts& ports)
        : ports_(ports), out_(ports.lcd, ports.led, ports.clock, ports.cursor) {}

    // init and start both modules (windows at desktop_width - 520), power and keyboard LEDs,
    // light on, the boot text, the prompt. Ends with the cursor right after "CMD>".
    void boot(int desktop_width);

    // Reads and carries out command lines until "exit", then runs the good-bye on the boards:
    // the text, light off, LEDs 1..7 red, power LED off.
    void run();

    // Carries out one command line; false for "exit" (after its good-bye).
    bool execute(std::string_view line);

    BoardOutput& output() { return out_; }

  private:
    bool help(const CommandFields& f);
    bool draw(const CommandFields& f);
    bool edit(const CommandFields& f);
    bool light_off(const CommandFields& f);
    bool light_on(const CommandFields& f);
    bool set_led(const CommandFields& f);
    void unknown_word();
    bool good_bye(const CommandFields& f);
    void prompt();

    struct CommandEntry {
        std::string_view word;
        // false when the loop ends
        bool (Console::*run)(const CommandFields&);
    };
    static const CommandEntry kCommands[];

    ConsolePorts ports_;
    BoardOutput out_;
};

// Texts as they go to the modules and boxes (Windows-1252).
namespace texts {
extern const char kFatalErrorCaption[];
extern const char kPelmoraLoadError[];
extern const char kQuistelLoadError[];
extern const char kHelpCaption[];
extern const char kHelpBox[];
extern const char kInvalidCommand[];
}  // namespace texts

}  // namespace lumadex
