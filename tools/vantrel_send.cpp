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
// Exit status: 0 when done, 1 on bad arguments, a failed line or a board that differs from
// --expect, 2 when the module or the picture cannot be used.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "modules/api/module_binding.h"
#include "modules/frame/call_recorder.h"
#include "modules/frame/command_line.h"
#include "platform/os/program_options.h"
#include "platform/os/standard_input.h"
#include "platform/picture_codecs/png_file.h"
#include "platform/x11/x_session.h"
#include "tools/board_snapshot.h"

namespace {

using vantrel::ModuleBinding;
using Clock = std::chrono::steady_clock;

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
    "machine without a display).\n";

const char kNoDisplay[] =
    "vantrel-send: the board's picture is read from the X server, and there is no X display "
    "(DISPLAY is not set or cannot be opened); run it under xvfb-run\n";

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

// The board's picture as the X server shows it, at the board's own size.
class BoardReader {
  public:
    BoardReader(ModuleBinding& m, const vantrel::BoardLayout* layout) : m_(m), layout_(layout) {}

    // The picture, or nullopt with a message on standard error.
    std::optional<std::vector<std::uint32_t>> read() {
        if (!layout_) {
            std::fputs("vantrel-send: this module's pictures are unknown to vantrel-send\n",
                       stderr);
            return std::nullopt;
        }
        if (!x_) x_.emplace();
        if (!x_->connected()) {
            std::fputs(kNoDisplay, stderr);
            return std::nullopt;
        }
        const Window w =
            static_cast<Window>(std::strtoull(ModuleBinding::call(m_.window).c_str(), nullptr, 10));
        platform::Capture shot = settled(w);
        if (!shot.valid()) {
            std::fputs(
                "vantrel-send: the board window cannot be read (not started, or not "
                "visible)\n",
                stderr);
            return std::nullopt;
        }
        const int bw = layout_->width, bh = layout_->height;
        if (layout_->scales_to_window && (shot.width() != bw || shot.height() != bh)) {
            // A scaled board is read at its own size: the window goes back to that size for the
            // moment, as if the user had dragged its border, and then returns to its own.
            // The module's display thread must have seen each change before the picture is
            // read, and before the script goes on.
            const int ww = shot.width(), wh = shot.height();
            x_->resize(w, bw, bh);
            module_sees(bw, bh);
            shot = settled(w, bw, bh);
            x_->resize(w, ww, wh);
            module_sees(ww, wh);
        }
        if (!shot.valid() || shot.width() < bw || shot.height() < bh) {
            std::fprintf(stderr,
                         "vantrel-send: the board window does not show the board at "
                         "%d × %d\n",
                         bw, bh);
            return std::nullopt;
        }
        std::vector<std::uint32_t> pixels(static_cast<size_t>(bw) * bh);
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) pixels[static_cast<size_t>(y) * bw + x] = shot.raw(x, y);
        return pixels;
    }

    int width() const { return layout_->width; }
    int height() const { return layout_->height; }
    const vantrel::BoardLayout& layout() const { return *layout_; }

  private:
    void module_sees(int width, int height) {
        const std::string size = std::to_string(width) + "\t" + std::to_string(height);
        const auto give_up = Clock::now() + std::chrono::seconds(3);
        while (ModuleBinding::call(m_.size) != size && Clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Waits until the window shows the newest picture (two reads alike, a frame apart), at the
    // given size when there is one.
    platform::Capture settled(Window w, int width = 0, int height = 0) {
        platform::Capture last;
        const auto give_up = Clock::now() + std::chrono::seconds(3);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            platform::Capture now = x_->capture(w);
            const bool sized = !width || (now.width() == width && now.height() == height);
            if (now.valid() && sized && last.valid() && now.width() == last.width() &&
                now.height() == last.height() && now.pixels() == last.pixels())
                return now;
            if (Clock::now() > give_up) return now;
            last = std::move(now);
        }
    }

    ModuleBinding& m_;
    const vantrel::BoardLayout* layout_;
    std::optional<platform::XSession> x_;
};

bool save_png(BoardReader& board, const std::string& path) {
    const auto pixels = board.read();
    if (!pixels) return false;
    if (!platform::write_png(path, board.width(), board.height(), pixels->data())) {
        std::fprintf(stderr, "vantrel-send: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// 0 when the board shows the expected picture, 1 when it differs, 2 when it cannot be told.
int check_expected(BoardReader& board, const std::string& path) {
    std::string why;
    const auto expected = platform::read_png(path, &why);
    if (!expected) {
        std::fprintf(stderr, "vantrel-send: %s %s\n", path.c_str(), why.c_str());
        return 2;
    }
    const auto actual = board.read();
    if (!actual) return 2;
    if (expected->width != board.width() || expected->height != board.height()) {
        std::fprintf(stderr, "vantrel-send: %s is %d × %d, the board %d × %d\n", path.c_str(),
                     expected->width, expected->height, board.width(), board.height());
        return 1;
    }
    const vantrel::BoardDifference diff =
        vantrel::compare_boards(board.layout(), expected->pixels, *actual);
    if (diff.dots.empty()) return 0;
    const std::string diff_path = vantrel::difference_picture_path(path);
    const bool one = diff.dots.size() == 1;
    const char* unit = board.layout().rows == 1 ? "LED" : "dot";
    std::printf("%zu %s%s differ%s from %s:\n", diff.dots.size(), unit, one ? "" : "s",
                one ? "s" : "", path.c_str());
    for (const vantrel::Dot& dot : diff.dots)
        std::printf("  %s\n", vantrel::dot_name(board.layout(), dot).c_str());
    if (platform::write_png(diff_path, board.width(), board.height(), diff.picture.data()))
        std::printf("differences shown in %s\n", diff_path.c_str());
    else
        std::fprintf(stderr, "vantrel-send: cannot write %s\n", diff_path.c_str());
    return 1;
}

// Plays the script's lines into the module.
class Player {
  public:
    Player(ModuleBinding& m, BoardReader& board, std::string card, bool escapes, bool fast)
        : m_(m), board_(board), card_(std::move(card)), escapes_(escapes), fast_(fast) {}

    void play(std::string line) {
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
            m_.setcommand(line.c_str());
            return;
        }
        const size_t space = line.find(' ');
        const std::string name = line.substr(1, space == std::string::npos ? space : space - 1);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (name == "png") {
            failures_ += !save_png(board_, rest);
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
    // Keeps the recorded pause between this line and the one played before it.
    void keep_pause(std::int64_t at_us) {
        if (!fast_ && last_)
            std::this_thread::sleep_until(last_->second +
                                          std::chrono::microseconds(at_us - last_->first));
        last_.emplace(at_us, Clock::now());
    }

    ModuleBinding& m_;
    BoardReader& board_;
    const std::string card_;
    const bool escapes_, fast_;
    std::optional<std::pair<std::int64_t, Clock::time_point>> last_;
    int failures_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    bool escapes = false, fast = false;
    int x = 0, y = 0;
    double hold_s = 0;
    std::string path, png_path, expect_path;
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
        } else if (a == "--at" && i + 2 < argc) {
            x = vantrel::parse_number(argv[++i]);
            y = vantrel::parse_number(argv[++i]);
        } else if (a == "--hold" && i + 1 < argc) {
            hold_s = std::atof(argv[++i]);
        } else if (a == "--png" && i + 1 < argc) {
            png_path = argv[++i];
        } else if (a == "--expect" && i + 1 < argc) {
            expect_path = argv[++i];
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
    // Without a display there is no picture to save or check: say so before anything runs.
    if ((!png_path.empty() || !expect_path.empty()) && !platform::XSession().connected()) {
        std::fputs(kNoDisplay, stderr);
        return 2;
    }
    // A bare name means a file in the current folder, as the user sees it.
    if (path.find('/') == std::string::npos) path = "./" + path;

    try {
        ModuleBinding m(path);
        if (!m.init || !m.start || !m.setcommand || !m.ready) {
            std::fprintf(stderr, "vantrel-send: %s is not a Vantrel board module\n", path.c_str());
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
        BoardReader board(m, vantrel::board_layout(card));
        Player player(m, board, card, escapes, fast);

        if (!recording) {
            const std::string started = ModuleBinding::call(m.start, x, y);
            if (started != "ready") {
                std::fprintf(stderr, "vantrel-send: start answered \"%s\"\n", started.c_str());
                return 2;
            }
            wait_until_ready(m);
        }
        for (std::string line; std::getline(std::cin, line);) player.play(line);

        if (hold_s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(hold_s));
        int status = player.failures() ? 1 : 0;
        if (!png_path.empty() && !save_png(board, png_path)) status = 2;
        if (!expect_path.empty()) status = std::max(status, check_expected(board, expect_path));
        return status;
    } catch (const platform::LibraryError& e) {
        std::fprintf(stderr, "vantrel-send: %s\n", e.what());
        return 2;
    }
}
