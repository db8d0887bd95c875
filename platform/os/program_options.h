// The information options of the family's programs: `--help` (or `-h`) and `--version` as the
// first parameter print a text on standard output, and the program ends with 0 without opening
// a window. Every other start goes on unchanged: no parameters, "test" for the modules' test
// windows, the picture editor's file names, the CD player's disc images.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProgramAbout {
    std::string_view name;   // the command's name, e.g. "discotrel"
    std::string_view usage;  // the help text, Windows-1252, ending with a line break
};

// The family's version, the same for every program and module of this build.
std::string_view family_version();

// The text to print for these parameters (those after the program name), Windows-1252;
// nothing when the start is no information request.
std::optional<std::string> information_answer(const std::vector<std::string>& args,
                                              const ProgramAbout& about);

// For main(): prints the answer as UTF-8 and returns true when the start was an information
// request, which then ends the program with exit status 0.
bool answer_information_request(int argc, char** argv, const ProgramAbout& about);

}  // namespace platform
