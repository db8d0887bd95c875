// A board's command table: each row holds a command's name, its fields, what it does and an
// example line, together with the code that carries it out. The board runs its commands from
// these rows, and the command reference (vantrel-commands(7)) and vantrel-send's check of a
// script's command words are made from the same rows, so they cannot tell another story.
// Header only; the rows are constant data (a module's tables must need no initialiser at load).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "modules/frame/command_line.h"

namespace vantrel {

// How a field is read (command_line.h): a number, a state (0 unlit, anything else lit), a
// colour number (red + 256 × green + 65536 × blue), or a text taken as it stands.
enum class FieldKind { Number, State, Colour, Text };

struct CommandField {
    std::string_view name;  // as the reference names it: "X", "TEXT"
    FieldKind kind;
    std::string_view meaning;  // "left column of the box"
    std::string_view unit;     // "dots", "rows"; empty where the kind says it all
    std::string_view range;    // "0..127"; what happens outside belongs here too
};

struct CommandDoc {
    std::string_view name;                 // field 1, compared byte for byte
    std::span<const CommandField> fields;  // fields 2, 3, ... in order
    std::string_view does;                 // one or two sentences
    std::string_view example;              // a whole command line, its fields split by TABs
};

template <class Board>
struct BoardCommand {
    CommandDoc doc;
    // Until the display thread has its window, such a command does nothing at all.
    bool needs_display;
    void (*run)(Board&, const CommandLine&);
};

// The documentation of a table's rows, in the table's order.
template <class Board>
std::vector<CommandDoc> command_docs(std::span<const BoardCommand<Board>> table) {
    std::vector<CommandDoc> docs;
    docs.reserve(table.size());
    for (const BoardCommand<Board>& command : table) docs.push_back(command.doc);
    return docs;
}

}  // namespace vantrel
