// pbcompiler.exe, a stand-in for the outside PureBasic compiler: it speaks the standby
// protocol on standard input and output (banner, "READY", then one answer group per
// COMPILE request) and "builds" a program by packing the source into a copy of the stand-in
// runtime that lies beside it (on Windows the runtime is an .exe, so the program is one too). For
// the IDE's tests and for trying the IDE without PureBasic.
//
// Understood in the source: CompilerError "text" (an ERROR answer with its line) and
// CompilerWarning "text" (a MESSAGE answer); everything else is left to the runtime.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/program_entry.h"
#include "platform/os/shared_library.h"
#include "platform/os/standard_text.h"
#include "tests/stand_ins/quillon/stand_in_program.h"

namespace {

// Splits a request line at tabs. getline drops an empty last field, so a trailing tab adds it
// back: "SOURCE\t" gives {"SOURCE", ""}. An empty line yields one empty field, so fields[0] can
// always be read.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    if (fields.empty()) fields.emplace_back();
    return fields;
}

// The text between the first two double quotes: CompilerError "Bad" gives Bad. Fewer than two
// quotes give an empty text.
std::string quoted_text(const std::string& line) {
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) return {};
    return line.substr(open + 1, close - open - 1);
}

// Each answer is flushed at once, so the other end of the pipe gets every line as soon as it is
// written.
void answer(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

// Filled in line by line by program_main: SOURCE starts a new request, TARGET, INCLUDEPATH and
// ICON set one field each, and COMPILE passes it here.
struct Request {
    std::string source, target, include, icon;
};

// Every path ends in an ERROR or a SUCCESS answer. Directive lines answer first; any error stops
// the build, and only a clean source is checked for target and runtime and then packed into the
// target.
void compile(const Request& request, const std::vector<std::string>& flags,
             const std::string& runtime_path) {
    const std::optional<std::string> read_source = stand_in::read_file(request.source);
    if (!read_source) {
        answer("ERROR\tDatei nicht gefunden\t" + request.source);
        return;
    }
    const std::string& source = *read_source;
    std::stringstream lines(source);
    std::string line;
    // Blank lines count too, so numbers match the source's own lines; after the loop it is the
    // line total used in the progress answer.
    int number = 0;
    int errors = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Leading spaces and tabs are skipped so indented directives are found; rfind at position
        // 0 is a prefix test.
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        const std::string statement = line.substr(start);
        if (statement.rfind("CompilerError", 0) == 0) {
            answer("ERROR\tZeile " + std::to_string(number) + "\t" + quoted_text(statement));
            ++errors;
        } else if (statement.rfind("CompilerWarning", 0) == 0) {
            answer("MESSAGE\tZeile " + std::to_string(number) + ": " + quoted_text(statement));
        }
    }
    // Warnings alone do not stop the build.
    if (errors) return;
    std::string mode = "Ohne Debugger";
    // flags are all fields of the COMPILE line, "COMPILE" included; any field equal to DEBUGGER
    // changes only the progress text.
    for (const std::string& flag : flags) {
        if (flag == "DEBUGGER") mode = "Mit Debugger";
    }
    answer("PROGRESS\tKompiliere\t" + std::to_string(number) + " Zeilen, " + mode);
    if (request.target.empty()) {
        answer("ERROR\tKein Ziel angegeben");
        return;
    }
    const std::optional<std::string> runtime = stand_in::read_file(runtime_path);
    if (!runtime) {
        answer("ERROR\tLaufzeit nicht gefunden\t" + runtime_path);
        return;
    }
    answer("PROGRESS\tErstelle\t" + request.target);
    std::filesystem::remove(request.target);
    std::ofstream out(request.target, std::ios::binary | std::ios::trunc);
    // The runtime's bytes, then the source, its length in 8 little-endian bytes and a mark, which
    // the runtime reads back from its own end.
    const std::string program = stand_in::pack_program(*runtime, source);
    out.write(program.data(), static_cast<std::streamsize>(program.size()));
    out.close();
    namespace fs = std::filesystem;
    std::error_code mode_error;
    // Sets rwxr-xr-x so the result can be started; a failure lands in mode_error instead of
    // throwing.
    fs::permissions(request.target,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    mode_error);
    // out.fail() after close also covers a target that could not be opened or written.
    if (out.fail() || mode_error) {
        answer("ERROR\tKonnte das Programm nicht schreiben\t" + request.target);
        return;
    }
    answer("SUCCESS");
}

}  // namespace

int program_main(int argc, char** argv) {
    // The first argument must be exactly /STANDBY.
    if (argc < 2 || std::string(argv[1]) != "/STANDBY") {
        std::cerr << "usage: pbcompiler.exe /STANDBY  (requests on standard input)\n";
        return 1;
    }
    platform::use_binary_standard_streams();
    // The runtime is looked for in the folder this program lies in.
    const std::string runtime_path = platform::program_folder() + STAND_IN_RUNTIME_NAME;
    // The tab-separated banner and then READY come before any request is read.
    answer("PureBasic\t4.00\tPureBasic 4.00 (" + std::string(stand_in::kSystemName) +
           " - Stand-in)");
    answer("READY");

    // Lives across lines, so a COMPILE with no SOURCE before it compiles with an empty source
    // path.
    Request request;
    std::string line;
    while (std::getline(std::cin, line)) {
        // Drops the carriage return of lines sent with CRLF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> fields = fields_of(line);
        const std::string value = fields.size() > 1 ? fields[1] : std::string();
        if (fields[0] == "SOURCE") {
            // A new SOURCE clears target, include and icon, so nothing carries over from the last
            // request.
            request = Request{value, {}, {}, {}};
        } else if (fields[0] == "TARGET") {
            request.target = value;
        } else if (fields[0] == "INCLUDEPATH") {
            request.include = value;
        } else if (fields[0] == "ICON") {
            request.icon = value;
        } else if (fields[0] == "COMPILE") {
            compile(request, fields, runtime_path);
        } else if (!fields[0].empty()) {
            answer("ERROR\tUnbekannte Anweisung\t" + fields[0]);
        }
    }
    return 0;
}
