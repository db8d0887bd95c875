// pbruntime: what the stand-in compiler's programs run. It finds the source packed into its
// own file and carries out a few statements of it:
//   Debug "text"                           prints the text on standard output
//   MessageRequester("title", "text")      shows a message box (printed without a display)
//   CreateFile(0, "name") / WriteStringN(0, "text") / CloseFile(0)
//                                          writes lines to a file in the working directory
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/program_entry.h"
#include "platform/os/shared_library.h"
#include "platform/window/message_box.h"
#include "tests/stand_ins/quillon/stand_in_program.h"

namespace {

std::vector<std::string> string_literals(const std::string& line) {
    std::vector<std::string> texts;
    size_t at = 0;
    while ((at = line.find('"', at)) != std::string::npos) {
        const size_t close = line.find('"', at + 1);
        if (close == std::string::npos) break;
        texts.push_back(line.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    return texts;
}

}  // namespace

int program_main(int, char**) {
    const auto source =
        stand_in::unpack_source(stand_in::read_file(platform::program_file()).value_or(""));
    if (!source) {
        std::cerr << "pbruntime: no program inside\n";
        return 1;
    }
    const bool display = stand_in::can_show_windows();
    std::ofstream file;
    std::stringstream lines(*source);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        const std::string statement = line.substr(start);
        const std::vector<std::string> texts = string_literals(statement);
        const auto starts = [&](const char* word) { return statement.rfind(word, 0) == 0; };
        if (starts("Debug")) {
            std::cout << (texts.empty() ? statement.substr(5) : texts[0]) << std::endl;
        } else if (starts("MessageRequester") && texts.size() >= 2) {
            if (display) {
                platform::message_box(texts[0], texts[1], platform::BoxIcon::Information);
            } else {
                std::cout << texts[0] << ": " << texts[1] << std::endl;
            }
        } else if (starts("CreateFile") && !texts.empty()) {
            file.open(texts[0], std::ios::binary | std::ios::trunc);
        } else if (starts("WriteStringN") && !texts.empty()) {
            file << texts[0] << "\r\n";
        } else if (starts("CloseFile")) {
            file.close();
        }
    }
    return 0;
}
