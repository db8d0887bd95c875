// vantrel-send: drives a board module from a script.
//
//   vantrel-send [-e] [--at X Y] [--hold SECONDS] MODULE < script
//
// Loads MODULE (for example build/bin/Pelmora.dll), calls init and start, waits until the
// board is ready, then passes every line of standard input to setcommand. A line that starts
// with "!" calls an export by name and prints its answer, e.g. "!status" or "!remove 100 200".
// With -e, "\t", "\r", "\n" and "\\" in lines stand for TAB, CR, LF and a backslash.
// Exit status: 0 when done, 1 on bad arguments, 2 when the module cannot be used.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "command_line.h"
#include "module_binding.h"
#include "program_options.h"

namespace {

using vantrel::ModuleBinding;

const char kUsage[] =
    "Usage: vantrel-send [-e] [--at X Y] [--hold SECONDS] MODULE < SCRIPT\n"
    "Loads a Vantrel board module, starts its display at (X, Y) (default 0 0) and sends every\n"
    "line of SCRIPT to it as a command. A line \"!name [args]\" calls the export of that name\n"
    "and prints its answer (for example !status, !move, !remove 100 200).\n"
    "  -e              read \\t \\r \\n \\\\ in lines as TAB, CR, LF and backslash\n"
    "  --hold SECONDS  keep the board up this long after the script (default 0)\n"
    "  --version       print the version\n";

std::string unescape(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        switch (line[++i]) {
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case '\\': out += '\\'; break;
            default: out += '\\', out += line[i]; break;
        }
    }
    return out;
}

// Calls an export with as many of the words as it takes: numbers, or the rest as one text.
template <class... P>
std::string invoke(const char* (*fn)(P...), const std::vector<std::string>& words,
                   const std::string& rest) {
    auto num = [&](size_t i) { return i < words.size() ? vantrel::parse_number(words[i]) : 0; };
    if constexpr (sizeof...(P) == 0) {
        return ModuleBinding::call(fn);
    } else if constexpr (sizeof...(P) == 2) {
        return ModuleBinding::call(fn, num(0), num(1));
    } else if constexpr ((std::is_pointer_v<P> && ...)) {
        return ModuleBinding::call(fn, rest.c_str());
    } else {
        return ModuleBinding::call(fn, num(0));
    }
}

bool call_export(ModuleBinding& m, const std::string& request) {
    const size_t space = request.find(' ');
    const std::string name = request.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : request.substr(space + 1);
    std::vector<std::string> words;
    for (size_t i = 0; i < rest.size();) {
        const size_t end = std::min(rest.find(' ', i), rest.size());
        if (end > i) words.push_back(rest.substr(i, end - i));
        i = end + 1;
    }
#define VANTREL_TRY_EXPORT(export_name, params, args)                             \
    if (name == #export_name) {                                                   \
        if (!m.export_name) {                                                     \
            std::fprintf(stderr, "vantrel-send: the module has no %s\n", #export_name); \
            return false;                                                         \
        }                                                                         \
        std::printf("%s\n", invoke(m.export_name, words, rest).c_str());          \
        std::fflush(stdout);                                                      \
        return true;                                                              \
    }
    VANTREL_MODULE_EXPORTS(VANTREL_TRY_EXPORT)
#undef VANTREL_TRY_EXPORT
    std::fprintf(stderr, "vantrel-send: no export named \"%s\"\n", name.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    bool escapes = false;
    int x = 0, y = 0;
    double hold_s = 0;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help" || a == "--version") {
            std::fputs(platform::information_answer({a}, {"vantrel-send", kUsage})->c_str(),
                       stdout);
            return 0;
        } else if (a == "-e") {
            escapes = true;
        } else if (a == "--at" && i + 2 < argc) {
            x = vantrel::parse_number(argv[++i]);
            y = vantrel::parse_number(argv[++i]);
        } else if (a == "--hold" && i + 1 < argc) {
            hold_s = std::atof(argv[++i]);
        } else if (path.empty() && !a.empty() && a[0] != '-') {
            path = a;
        } else {
            std::fputs(kUsage, stderr);
            return 1;
        }
    }
    if (path.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    // A bare name means a file in the current folder, as the user sees it; a path has a slash
    // (on Windows either slash).
    if (path.find_first_of("/\\") == std::string::npos) path = "./" + path;

    try {
        ModuleBinding m(path);
        if (!m.init || !m.start || !m.setcommand || !m.ready) {
            std::fprintf(stderr, "vantrel-send: %s is not a Vantrel board module\n", path.c_str());
            return 2;
        }
        std::printf("%s\n", ModuleBinding::call(m.init).c_str());
        const std::string started = ModuleBinding::call(m.start, x, y);
        if (started != "ready") {
            std::fprintf(stderr, "vantrel-send: start answered \"%s\"\n", started.c_str());
            return 2;
        }
        using namespace std::chrono;
        const auto give_up = steady_clock::now() + seconds(5);
        while (ModuleBinding::call(m.ready) != "yes" && steady_clock::now() < give_up)
            std::this_thread::sleep_for(milliseconds(5));

        int failures = 0;
        for (std::string line; std::getline(std::cin, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (escapes) line = unescape(line);
            if (!line.empty() && line[0] == '!') {
                failures += !call_export(m, line.substr(1));
            } else {
                m.setcommand(line.c_str());
            }
        }
        if (hold_s > 0) std::this_thread::sleep_for(duration<double>(hold_s));
        return failures ? 1 : 0;
    } catch (const platform::LibraryError& e) {
        std::fprintf(stderr, "vantrel-send: %s\n", e.what());
        return 2;
    }
}
