/*
 * Answers --help, -h or --version given as the first parameter after the program name, and
 * converts the Windows-1252 text to UTF-8 before printing it. Anything else, including no
 * parameters, gives nothing, and the program starts as usual.
 */
#include "platform/os/program_options.h"

#include <cstdio>

#include "platform/os/standard_text.h"
#include "shared/text/cp1252.h"

namespace platform {

std::string_view family_version() {
    return VANTREL_VERSION;
}

std::optional<std::string> information_answer(const std::vector<std::string>& args,
                                              const ProgramAbout& about) {
    if (args.empty()) return std::nullopt;
    const std::string& first = args.front();
    if (first == "--help" || first == "-h") return std::string(about.usage);
    if (first == "--version")
        return std::string(about.name) + " (Vantrel) " + std::string(family_version()) + "\n";
    return std::nullopt;
}

bool answer_information_request(int argc, char** argv, const ProgramAbout& about) {
    const std::optional<std::string> answer =
        information_answer(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), about);
    if (!answer) return false;
    write_standard_text(stdout, text::cp1252_to_utf8(*answer));
    return true;
}

}  // namespace platform
