// Typing a command line from keyboard snapshots: which keys a pass takes, the input limit,
// and the pending additions and deletions that the echo works off one per pass.
#pragma once

#include <string>

#include "apps/lumadex/board_output.h"
#include "apps/lumadex/console_ports.h"

namespace lumadex {

class LineInput {
  public:
    enum class Ending { None, Enter, Escape };
    enum class Echo { None, Addition, Deletion };

    // start_column: the cursor column at which the typed text begins.
    explicit LineInput(int start_column) : start_column_(start_column) {}

    // One pass over a snapshot with the cursor at `column`. Character keys are taken in the
    // fixed order (a..z, 0..9, space) while the column is left of the limit; Enter ends the
    // line with what was taken in this same pass; Backspace removes the last character;
    // Escape ends with an empty line.
    Ending take(const KeySnapshot& keys, int column);

    // The echo this pass owes: additions before deletions, one per pass.
    Echo next_echo();

    const std::string& line() const { return line_; }
    int start_column() const { return start_column_; }
    int pending_additions() const { return additions_; }
    int pending_deletions() const { return deletions_; }

  private:
    int start_column_;
    std::string line_;
    int additions_ = 0;
    int deletions_ = 0;
};

// The character keys in the order a pass takes them, with the character each one gives.
struct CharacterKey {
    Key key;
    char character;
};
extern const CharacterKey kCharacterKeys[37];

// Reads one command line: echoes it on the board behind the prompt with the blinking cursor
// and the keyboard LED, and returns it on Enter, or empty on Escape.
std::string read_command_line(BoardOutput& out, KeyboardPort& keyboard, BlinkerPort& blinker);

// The echo of the typed text: a box that clears the echo area, then the text.
std::string echo_box_command(int start_column, int row, int box_width);
std::string echo_text_command(int start_column, int row, const std::string& line);

}  // namespace lumadex
