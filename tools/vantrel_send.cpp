// vantrel-send: drives a board module from a script, plays back recorded sessions, and saves
// or checks the board's picture.
//
//   vantrel-send [-e] [--at X Y] [--hold SECONDS] [--fast] [--png FILE] [--expect FILE]
//                MODULE < script
//
// Loads MODULE (for example build/bin/Pelmora.dll), calls init and start, waits until the
// board is ready, then passes every line of standard input to setcommand. A line that starts
// with "!" calls an export by name and prints its answer, e.g. "!status" or "!remove 100 200";
// "!png FILE" saves the board's picture. With -e, "\t", "\r", "\n" and "\\" in lines stand for
// TAB, CR, LF and a backslash.
//
// A script recorded by a module (VANTREL_RECORD, call_recorder.h) carries its own init and
// start; its lines are played for the module's own card identifier, with their original
// pauses unless --fast, and print no answers.
//
// A command line whose first field is none of the loaded board's commands (the boards' own
// tables) is sent all the same, as the module ignores it, with a warning on standard error
// that names the script's line.
//
// Exit status, as diff has it: 0 when done, 1 on a failed line or a board that differs from
// --expect, 2 on trouble: a wrong command line (an unknown option, a value that is missing or
// no number) or a module or picture that cannot be used.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "modules/api/module_binding.h"
#include "modules/frame/call_recorder.h"
#include "modules/frame/command_line.h"
#include "platform/os/precise_sleep.h"
#include "platform/os/program_entry.h"
#include "platform/os/program_options.h"
#include "platform/os/shutdown_signals.h"
#include "platform/os/standard_input.h"
#include "tools/board_pictures.h"
#include "tools/command_reference/board_commands.h"

namespace {

using vantrel::ModuleBinding;
using Clock = std::chrono::steady_clock;

// The loaded module and the lock that the main thread holds whenever it may call into it: it
// lets go only while it waits (for the script's next line, a recorded pause, --hold). An ending
// signal takes the lock for good, so no call is running or starts any more, and unloads the
// module, which ends its display and writes out its recording, as the end of a script does.
std::mutex module_calls;
std::unique_ptr<ModuleBinding> loaded_module;

// The main thread's hold of module_calls is given up for the lifetime of one of these.
class Waiting {
  public:
    Waiting() { module_calls.unlock(); }
    ~Waiting() { module_calls.lock(); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

const char kUsage[] =
    "Usage: vantrel-send [OPTIONS] MODULE < SCRIPT\n"
    "Loads a Vantrel board module, starts its display at (X, Y) (default 0 0) and sends every\n"
    "line of SCRIPT to it as a command. A line \"!name [args]\" calls the export of that name\n"
    "and prints its answer (for example !status, !move, !remove 100 200); \"!png FILE\" saves\n"
    "the board's picture as a PNG file.\n"
    "A module started with VANTREL_RECORD=FILE in its environment records every call it gets\n"
    "in FILE; such a file is a script that plays the session back with its pauses.\n"
    "  -e              read \\t \\r \\n \\\\ in lines as TAB, CR, LF and backslash\n"
    "  --at X Y        where the board window opens (scripts that are no recording)\n"
    "  --hold SECONDS  keep the board up this long after the script (default 0)\n"
    "  --fast          play a recording without its pauses\n"
    "  --png FILE      save the board's picture (at the board's own size) after the script\n"
    "  --expect FILE   compare the board with a PNG file after the script: exit status 1 and\n"
    "                  the differing dots (board x 0..127, y 0..63) when it differs, and a\n"
    "                  picture of the differences in FILE.diff.png (FILE without .png)\n"
    "  --version       print the version\n"
    "--png, --expect and !png read the board window from the X server (use xvfb-run on a\n"
    "machine without a display).\n"
    "The boards' commands, their fields and examples: man 7 vantrel-commands.\n";

// The exit status of a wrong command line.
constexpr int kBadArguments = 2;

// A whole option value as a number: nothing before or after it; nullopt when it is not one.
template <class Number>
std::optional<Number> whole_number(std::string_view text) {
    Number value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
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

// The export's answer, or nullopt (with a message) when there is no such export.
std::optional<std::string> call_export(ModuleBinding& m, const std::string& name,
                                       const std::string& rest) {
    std::vector<std::string> words;
    for (size_t i = 0; i < rest.size();) {
        const size_t end = std::min(rest.find(' ', i), rest.size());
        if (end > i) words.push_back(rest.substr(i, end - i));
        i = end + 1;
    }
#define VANTREL_TRY_EXPORT(export_name, params, args)                                   \
    if (name == #export_name) {                                                         \
        if (!m.export_name) {                                                           \
            std::fprintf(stderr, "vantrel-send: the module has no %s\n", #export_name); \
            return std::nullopt;                                                        \
        }                                                                               \
        return invoke(m.export_name, words, rest);                                      \
    }
    VANTREL_MODULE_EXPORTS(VANTREL_TRY_EXPORT)
#undef VANTREL_TRY_EXPORT
    std::fprintf(stderr, "vantrel-send: no export named \"%s\"\n", name.c_str());
    return std::nullopt;
}

bool wait_until_ready(ModuleBinding& m) {
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    while (ModuleBinding::call(m.ready) != "yes") {
        if (Clock::now() > give_up) return false;
        Waiting waiting;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string field(const std::string& line, int n) {
    size_t begin = 0;
    for (int i = 1; i < n; ++i) {
        begin = line.find('\t', begin);
        if (begin == std::string::npos) return {};
        ++begin;
    }
    return line.substr(begin, line.find('\t', begin) - begin);
}

// Plays the script's lines into the module.
class Player {
  public:
    // `board` names the loaded board's commands; null for a module none of the family's.
    Player(ModuleBinding& m, vantrel_send::BoardPictures& pictures, std::string card,
           const command_reference::BoardCommands* board, bool escapes, bool fast)
        : m_(m),
          pictures_(pictures),
          card_(std::move(card)),
          board_(board),
          escapes_(escapes),
          fast_(fast) {}

    void play(std::string line) {
        ++line_number_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The answers of recorded calls went to the recorded host; only a script's own
        // requests print theirs.
        bool print_answer = true;
        if (auto recorded = vantrel::parse_recorded_line(line)) {
            // The other board of the recorded host shares the file.
            if (recorded->card != card_) return;
            keep_pause(recorded->microseconds);
            line = std::move(recorded->line);
            print_answer = false;
        } else if (escapes_) {
            line = vantrel::unescape(line);
        }
        if (line.empty() || line[0] != '!') {
            warn_if_unknown(line);
            m_.setcommand(line.c_str());
            return;
        }
        const size_t space = line.find(' ');
        const std::string name = line.substr(1, space == std::string::npos ? space : space - 1);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (name == "png") {
            failures_ += !pictures_.save_png(rest);
            return;
        }
        const auto answer = call_export(m_, name, rest);
        if (!answer) {
            ++failures_;
            return;
        }
        if (print_answer) {
            std::printf("%s\n", answer->c_str());
            std::fflush(stdout);
        }
        // Commands reach the board once its display is up; a host waits for that, and so does
        // the playback, however long the window takes here.
        if (name == "start" && *answer == "ready" && !wait_until_ready(m_)) ++failures_;
    }

    int failures() const { return failures_; }

  private:
    // The module ignores a command it does not know; the script's writer hears of it here. An
    // empty line is no command at all.
    void warn_if_unknown(const std::string& line) const {
        if (!board_ || line.empty()) return;
        const std::string word = line.substr(0, line.find('\t'));
        if (command_reference::knows_command(*board_, word)) return;
        std::fprintf(stderr,
                     "vantrel-send: line %d: \"%s\" is no command of the %s; sent all the same\n",
                     line_number_, word.c_str(), std::string(board_->title).c_str());
    }

    // Keeps the recorded time of the line, counted from the first recorded line: each line
    // waits for the playback's start plus its own time, so the lateness of one wake-up does not
    // add to the next.
    void keep_pause(std::int64_t at_us) {
        if (fast_) return;
        if (!start_) {
            start_.emplace(at_us, Clock::now());
            return;
        }
        Waiting waiting;
        platform::sleep_until(start_->second + std::chrono::microseconds(at_us - start_->first));
    }

    ModuleBinding& m_;
    vantrel_send::BoardPictures& pictures_;
    const std::string card_;
    const command_reference::BoardCommands* const board_;
    const bool escapes_, fast_;
    int line_number_ = 0;
    std::optional<std::pair<std::int64_t, Clock::time_point>> start_;
    int failures_ = 0;
};

}  // namespace

int program_main(int argc, char** argv) {
    // First, before any other thread exists (the module starts its own).
    std::unique_lock held(module_calls);
    platform::watch_shutdown_signals([](int s) {
        module_calls.lock();
        loaded_module.reset();
        platform::end_by_signal(s);
    });
    bool escapes = false, fast = false;
    int x = 0, y = 0;
    double hold_s = 0;
    std::string path, png_path, expect_path;
    // A value an option needs; null (with a message) when the command line ends before it.
    auto value = [&](int& i, const std::string& option) -> const char* {
        if (i + 1 < argc) return argv[++i];
        std::fprintf(stderr, "vantrel-send: %s needs a value (see vantrel-send --help)\n",
                     option.c_str());
        return nullptr;
    };
    auto not_a_number = [](const std::string& option, const char* text) {
        std::fprintf(stderr, "vantrel-send: %s wants a number, not \"%s\"\n", option.c_str(), text);
        return kBadArguments;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help" || a == "--version") {
            std::fputs(platform::information_answer({a}, {"vantrel-send", kUsage})->c_str(),
                       stdout);
            return 0;
        } else if (a == "-e") {
            escapes = true;
        } else if (a == "--fast") {
            fast = true;
        } else if (a == "--at") {
            for (int* coordinate : {&x, &y}) {
                const char* text = value(i, a);
                if (!text) return kBadArguments;
                const auto number = whole_number<int>(text);
                if (!number) return not_a_number(a, text);
                *coordinate = *number;
            }
        } else if (a == "--hold") {
            const char* text = value(i, a);
            if (!text) return kBadArguments;
            const auto seconds = whole_number<double>(text);
            if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return not_a_number(a, text);
            hold_s = *seconds;
        } else if (a == "--png" || a == "--expect") {
            const char* text = value(i, a);
            if (!text) return kBadArguments;
            (a == "--png" ? png_path : expect_path) = text;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "vantrel-send: unknown option %s (see vantrel-send --help)\n",
                         a.c_str());
            return kBadArguments;
        } else if (path.empty()) {
            path = a;
        } else {
            std::fprintf(stderr, "vantrel-send: one module at a time, not also %s\n", a.c_str());
            return kBadArguments;
        }
    }
    if (path.empty()) {
        std::fputs(kUsage, stderr);
        return kBadArguments;
    }
    // Without a display there is no picture to save or check: say so before anything runs.
    if ((!png_path.empty() || !expect_path.empty()) && !vantrel_send::board_pictures_possible())
        return 2;
    // A bare name means a file in the current folder, as the user sees it; a path has a slash
    // (on Windows either slash).
    if (path.find_first_of("/\\") == std::string::npos) path = "./" + path;

    // The module is unloaded while the main thread still holds module_calls, so a signal
    // during the program's own end finds it gone rather than half destroyed.
    const int status = [&]() -> int {
        try {
            loaded_module = std::make_unique<ModuleBinding>(path);
            ModuleBinding& m = *loaded_module;
            if (!m.init || !m.start || !m.setcommand || !m.ready) {
                std::fprintf(stderr, "vantrel-send: %s is not a Vantrel board module\n",
                             path.c_str());
                return 2;
            }
            // A recording initialises, starts and places the board itself; vantrel-send only
            // reads the card identifier, to play the lines meant for this board. A recording is a
            // file; a script that is still being written starts the board at once.
            const bool recording = platform::standard_input_ready(std::chrono::milliseconds(200)) &&
                                   std::cin.peek() == '@';
            const std::string info_line = ModuleBinding::call(m.init);
            if (!recording) std::printf("%s\n", info_line.c_str());
            const std::string card = field(info_line, 7);
            const auto pictures = vantrel_send::board_pictures(m, vantrel::board_layout(card));
            const auto boards = command_reference::family_boards();
            Player player(m, *pictures, card, command_reference::board_of_card(boards, card),
                          escapes, fast);

            if (!recording) {
                const std::string started = ModuleBinding::call(m.start, x, y);
                if (started != "ready") {
                    std::fprintf(stderr, "vantrel-send: start answered \"%s\"\n", started.c_str());
                    return 2;
                }
                wait_until_ready(m);
            }
            for (std::string line;;) {
                {
                    Waiting waiting;
                    if (!std::getline(std::cin, line)) break;
                }
                player.play(line);
            }

            if (hold_s > 0) {
                Waiting waiting;
                std::this_thread::sleep_for(std::chrono::duration<double>(hold_s));
            }
            int status = player.failures() ? 1 : 0;
            if (!png_path.empty() && !pictures->save_png(png_path)) status = 2;
            if (!expect_path.empty())
                status = std::max(status, pictures->check_expected(expect_path));
            return status;
        } catch (const platform::LibraryError& e) {
            std::fprintf(stderr, "vantrel-send: %s\n", e.what());
            return 2;
        }
    }();
    loaded_module.reset();
    return status;
}
