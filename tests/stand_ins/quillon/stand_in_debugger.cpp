// PBDebugger.exe, a stand-in for the outside debugger: started as "PBDebugger.exe -o FILE",
// it reads the options file and the debugger group of the preferences file it names, shows
// what it would debug, and ends when its window is closed (at once without a display).
#include <iostream>
#include <sstream>
#include <string>

#include "apps/quillon/preferences.h"
#include "platform/os/program_entry.h"
#include "platform/window/message_box.h"
#include "tests/stand_ins/quillon/stand_in_program.h"

int program_main(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "-o") {
        std::cerr << "usage: PBDebugger.exe -o OPTIONSFILE\n";
        return 1;
    }
    std::istringstream options(stand_in::read_file(argv[2]).value_or(""));
    std::string line;
    std::string program, source, preferences;
    std::string summary = "Optionen aus " + std::string(argv[2]) + ":\r\n";
    while (std::getline(options, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        summary += "  " + line + "\r\n";
        const size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (key == "EXEFILE") program = value;
        if (key == "SOURCEFILE") source = value;
        if (key == "PREFERENCES") preferences = value;
    }
    if (!preferences.empty()) {
        quillon::PreferencesDocument doc =
            quillon::PreferencesDocument::parse(stand_in::read_file(preferences).value_or(""));
        doc.select_group("Debugger");
        summary += "Fenster:";
        for (const char* key :
             {"AutoOpenDebugOutput", "AutoOpenWatchlist", "AutoOpenVariableViewer",
              "AutoOpenProfiler", "AutoOpenHistory", "AutoOpenMemoryViewer",
              "AutoOpenLibraryViewer", "AutoOpenAsmWindow"}) {
            if (doc.read_integer(key, 0)) summary += std::string(" ") + (key + 8);
        }
        summary += "\r\nStopp am Start: " + std::to_string(doc.read_integer("CallOnStart", 0)) +
                   ", am Ende: " + std::to_string(doc.read_integer("CallOnEnd", 0)) + "\r\n";
    }
    if (stand_in::can_show_windows()) {
        platform::message_box("PureBasic Debugger", summary, platform::BoxIcon::Information);
    } else {
        std::cout << summary;
    }
    return 0;
}
