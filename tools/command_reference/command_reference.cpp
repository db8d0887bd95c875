/*
 * Writes the vantrel-commands manual page in roff. It writes a header and the fixed syntax and
 * colour sections first, then one section per board with every command from its table, then the
 * exports. The list of exports comes from the module interface's VANTREL_MODULE_EXPORTS macro, and
 * each export is matched by name to a hand-written entry in kExports. Every text taken from the
 * tables passes through roff() so that backslashes, minus signs and leading dots print as written.
 */
#include "tools/command_reference/command_reference.h"

#include <array>
#include <stdexcept>

#include "modules/api/vantrel_module.h"
#include "modules/frame/call_recorder.h"
#include "platform/os/program_options.h"

namespace command_reference {
namespace {

using vantrel::CommandDoc;
using vantrel::CommandField;
using vantrel::FieldKind;
using vantrel::ModuleTexts;

// The date the family's manual pages carry.
constexpr std::string_view kPageDate = "December 2026";

using BoardText = const char* ModuleTexts::*;
// The "status" entry needs three texts, the most any entry uses. Entries with fewer texts leave
// the rest null.
constexpr std::size_t kMaxBoardTexts = 3;

// What an export answers: the words before each board's own texts, the texts, the words after.
struct ExportDoc {
    std::string_view name;
    std::string_view before;
    // Pointers to members of ModuleTexts, read from each board's own texts. Empty means the answer
    // is told only by `before` and `after`.
    std::array<BoardText, kMaxBoardTexts> texts;
    std::string_view after;
};

// This is the shared ending for exports that answer "error" without a display thread. It is
// printed after their board texts, or right after `before`.
constexpr std::string_view kNoThread = "\"error\" when no display thread runs.";

// Order here does not matter, since export_doc finds entries by name; the page follows the
// interface macro's order.
constexpr ExportDoc kExports[] = {
    {"init",
     "The info line, seven fields split by TABs: \"Vantrel\", the device kind, four version "
     "parts and the card identifier. Called once, before start.",
     {&ModuleTexts::info_line},
     ""},
    {"info", "The module's name, version and maker.", {&ModuleTexts::info}, ""},
    {"start",
     "\"ready\" once the display thread is made (its window opens with its outer top-left "
     "corner at screen position x, y; the board takes commands once ready answers \"yes\"), "
     "else \"error\".",
     {},
     ""},
    {"stop", "Ends the display thread and answers, always:", {&ModuleTexts::closed}, ""},
    {"status",
     "Paused, running, or without display thread:",
     {&ModuleTexts::paused, &ModuleTexts::running, &ModuleTexts::stopped},
     ""},
    {"pause", "Stops serving the window and answers:", {&ModuleTexts::paused}, kNoThread},
    {"resume", "Serves the window again and answers:", {&ModuleTexts::resumed}, kNoThread},
    {"ready",
     "\"yes\" once the last command (or the window's start) has finished, \"no\" until then;",
     {},
     kNoThread},
    {"progress", "\"100.00\";", {}, kNoThread},
    {"priority",
     "The display thread's previous priority on the scale 1 to 32 (1 lowest, 8 below normal, "
     "16 normal, 24 above normal, 31 highest, 32 time-critical), and sets p; p = 0 only reads.",
     {},
     kNoThread},
    {"thread",
     "The display thread's number: 1 for the first, one more for each start;",
     {},
     kNoThread},
    {"window", "The display window's X11 window id, in decimal;", {}, kNoThread},
    {"move",
     "The position of the window's outer top-left corner, left and top split by a TAB (it only "
     "reports);",
     {},
     kNoThread},
    {"size", "The window's inner width and height, split by a TAB;", {}, kNoThread},
    {"remove",
     "Moves the window's outer top-left corner to x, y and answers:",
     {&ModuleTexts::removed},
     kNoThread},
    {"resize", "Changes nothing and answers:", {&ModuleTexts::cannot_resize}, kNoThread},
    {"getmessage", "The empty text.", {}, ""},
    {"readmemory", "The address of the module's 65,536-byte memory block, in decimal.", {}, ""},
    {"readregister", "The address of the module's 128-byte register block, in decimal.", {}, ""},
    {"writememory", "The empty text; v is kept, and nothing reads it.", {}, ""},
    {"writeregister", "The empty text; v is kept, and nothing reads it.", {}, ""},
    {"setcommand",
     "The empty text, for every line, known or not. Carries out the command line; ready "
     "answers \"no\" while it runs.",
     {},
     ""},
};

// Roff-safe text: backslashes and minus signs escaped, no line taken for a request.
std::string roff(std::string_view text) {
    std::string out;
    // A line starting with '.' or '\'' would be read as a roff request, so the zero-width \& is
    // put in front: ".x" becomes "\&.x".
    if (!text.empty() && (text[0] == '.' || text[0] == '\'')) out = "\\&";
    for (const char c : text) {
        // A backslash becomes \e, which prints a backslash. A minus sign becomes \-, so "-e"
        // prints a true minus rather than a hyphen.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string_view kind_name(FieldKind kind) {
    switch (kind) {
        case FieldKind::Number:
            return "number";
        case FieldKind::State:
            return "state";
        case FieldKind::Colour:
            return "colour";
        case FieldKind::Text:
            return "text";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

std::string synopsis(const CommandDoc& command) {
    // The name is bold and each field is italic, with \fR going back to roman after each. A
    // command "A" with fields x and y gives "\fBA\fR \fIx\fR \fIy\fR".
    std::string line = "\\fB" + roff(command.name) + "\\fR";
    for (const CommandField& field : command.fields) line += " \\fI" + roff(field.name) + "\\fR";
    return line;
}

void write_command(std::ostream& out, const CommandDoc& command) {
    out << ".SS " << synopsis(command) << "\n" << roff(command.does) << "\n";
    for (const CommandField& field : command.fields) {
        // Each field is one tagged paragraph, "meaning (kind, in unit): range." The unit and range
        // parts are left out when they are empty.
        out << ".TP\n.I " << roff(field.name) << "\n"
            << roff(field.meaning) << " (" << kind_name(field.kind);
        if (!field.unit.empty()) out << ", in " << roff(field.unit);
        out << ")";
        if (!field.range.empty()) out << ": " << roff(field.range);
        out << ".\n";
    }
    // visible_line turns a TAB into the two characters \t, and roff then turns that backslash into
    // \e, so the page shows a literal \t.
    out << ".PP\nExample:\n.RS\n.nf\n" << roff(visible_line(command.example)) << "\n.fi\n.RE\n";
}

const ExportDoc& export_doc(std::string_view name) {
    for (const ExportDoc& doc : kExports)
        if (doc.name == name) return doc;
    // The make tool catches this and removes its half-written file, so a new export without a
    // description stops the build.
    throw std::logic_error("the export " + std::string(name) + " has no description");
}

void write_export(std::ostream& out, std::string_view name, std::string_view args,
                  std::span<const BoardCommands> boards) {
    const ExportDoc& doc = export_doc(name);
    // `args` is the export's argument list as the macro stringifies it, printed in bold right
    // after the name.
    out << ".TP\n.B " << name << roff(args) << "\n" << roff(doc.before) << "\n";
    // The texts fill from the front, so a null first entry means the export has no board texts.
    if (doc.texts[0]) {
        out << ".RS\n";
        // Inside the indented block, each board gets one line per text, showing its module file
        // and the text quoted as visible_line shows it.
        for (const BoardCommands& board : boards) {
            for (const BoardText text : doc.texts) {
                // Stops at the first unused slot of the array.
                if (!text) break;
                out << ".br\n"
                    << roff(board.module_file) << ": \\(lq"
                    << roff(visible_line(board.texts->*text)) << "\\(rq\n";
            }
        }
        out << ".RE\n";
    }
    // After an indented block, .IP starts a fresh paragraph for the closing words. Without board
    // texts, those words continue the same paragraph as `before`.
    if (!doc.after.empty()) out << (doc.texts[0] ? ".IP\n" : "") << roff(doc.after) << "\n";
}

const char kSyntax[] = R"(.SH COMMAND LINES
A host sends a board one command line at a time through the module's
.B setcommand
export;
.BR vantrel\-send (1)
sends each line of a script.
.IP \(bu 2
Fields are separated by TAB characters. Field 1 is the command's name, compared byte for byte
(letter case counts); fields from 2 on are the command's fields, in the order listed below.
A field that is missing reads as empty; fields after the sixth are not read.
.IP \(bu 2
A \fInumber\fR field: leading blanks, an optional \fB+\fR or \fB\-\fR, then \fB$\fR and
hexadecimal digits, \fB%\fR and binary digits, or decimal digits. Reading stops at the first
character that does not fit, so \(lq17 \(rq reads as 17; a field without digits reads as 0.
The value is a signed 32\-bit integer.
.IP \(bu 2
A \fIstate\fR field is a number: 0 means unlit, any other value lit.
.IP \(bu 2
A \fIcolour\fR field is a number in the colour format below.
.IP \(bu 2
A \fItext\fR field is taken as it stands, blanks included, in Windows\-1252; it cannot hold a
TAB.
.IP \(bu 2
A line whose first field names no command of the board is ignored: no message, no error, and
setcommand answers the empty text as always.
.BR vantrel\-send (1)
warns about such a line on standard error, and sends it all the same.
.PP
The examples below write a TAB as \fB\et\fR, as
.BR printf (1)
and \fBvantrel\-send \-e\fR read it:
.RS
.nf
printf 'SetMatrixPixel\et5\et6\et1\en' | vantrel\-send Pelmora.dll
.fi
.RE
.SH COLOURS
A colour is one number: red + 256 \(mu green + 65536 \(mu blue, each part 0 to 255
(0 to 16777215 in all, or $BBGGRR in hexadecimal). So 255 is red, 65280 green, 16711680
blue, 16777215 white and 32767 orange (red 255, green 127).
)";

}  // namespace

std::string visible_line(std::string_view line) {
    // Starts empty so the result holds only the escaped line.
    std::string out;
    vantrel::append_escaped(out, line);
    return out;
}

void write_command_reference(std::ostream& out, std::span<const BoardCommands> boards) {
    out << ".TH VANTREL-COMMANDS " << kPageSection << " \"" << kPageDate << "\" \"Vantrel "
        << platform::family_version() << "\" \"Vantrel Manual\"\n";
    out << ".SH NAME\n" << kPageName << " \\- the command language of the Vantrel board modules\n";
    out << ".SH DESCRIPTION\nThe board modules draw what their host sends them as command "
           "lines. This page lists every command of each board, with its fields, what it does "
           "and an example, and the answers of the modules' exports.\n";
    // kSyntax is already written in roff, so it goes out as it stands; roff() would escape its
    // requests and font changes.
    out << kSyntax;
    for (const BoardCommands& board : boards) {
        // The quotes keep the title with its spaces as the single argument of .SH.
        out << ".SH \"" << roff(board.title) << " (" << roff(board.module_file) << ")\"\n"
            << roff(board.about) << "\nCard identifier " << roff(board.card) << ".\n";
        for (const CommandDoc& command : board.commands) write_command(out, command);
    }
    out << ".SH EXPORTS\nEach module has the same 22 exports; every one answers a text, which "
           "stays valid until the host's next call into the module. Their answers:\n";
// The interface macro expands this once for each export, and `params` goes unused. So the page
// lists exactly the interface's exports, and an export missing from kExports throws midway through
// the page.
#define VANTREL_WRITE_EXPORT(name, params, args) write_export(out, #name, #args, boards);
    VANTREL_MODULE_EXPORTS(VANTREL_WRITE_EXPORT)
#undef VANTREL_WRITE_EXPORT
    out << ".SH FILES\n.TP\n.I /usr/include/vantrel/vantrel_module.h\nThe module interface "
           "for hosts: the 22 exports.\n";
    out << ".SH SEE ALSO\n.BR vantrel\\-send (1),\n.BR lumadex (1),\n.BR discotrel (1)\n";
}

}  // namespace command_reference
