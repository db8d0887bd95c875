// Test helpers for the player's board: a module that records the command lines it gets and
// keeps the picture they build (as the board module's Array and board would), and a reader
// that turns a text line of that picture back into characters through the glyph table.
#pragma once

#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/discotrel/bound_module.h"
#include "apps/discotrel/player_board.h"
#include "shared/glyphs/glyph_table.h"

namespace discotrel_test {

using Board = std::array<std::array<bool, 64>, 128>;  // [x][y]

class RecordingModule : public discotrel::BoardModule {
  public:
    std::string info = "Vantrel\tLCD-Matrix-Board-Program\t0\t0\t2\t0\t13516878";
    std::string start_answer = "ready";
    discotrel::BoardModule* forward = nullptr;  // a real module that also gets every call

    std::vector<std::string> calls;  // "init", "start x y"
    std::vector<std::string> lines;  // every setcommand line
    std::vector<Board> uploads;      // the board after each UpdateMatrixBoard
    Board array{}, board{};

    std::string init() override {
        calls.push_back("init");
        if (forward) forward->init();
        return info;
    }
    std::string start(int x, int y) override {
        calls.push_back("start " + std::to_string(x) + " " + std::to_string(y));
        if (forward) forward->start(x, y);
        return start_answer;
    }
    void setcommand(const char* line) override {
        if (forward) forward->setcommand(line);
        lines.emplace_back(line);
        const std::string l = line;
        if (l == "ClearMatrixArray") {
            array = {};
        } else if (l == "UpdateMatrixBoard") {
            board = array;
            uploads.push_back(board);
        } else if (l.rfind("SetArrayPixel\t", 0) == 0) {
            char* end = nullptr;
            const long x = std::strtol(l.c_str() + 14, &end, 10);
            const long y = std::strtol(end + 1, &end, 10);
            if (x >= 0 && x < 128 && y >= 0 && y < 64) array[x][y] = true;
        }
    }
};

// A recording module in front of a real module library, which gets every call too.
class ForwardingModule : public RecordingModule {
  public:
    explicit ForwardingModule(const std::string& path) : real_(discotrel::load_board_module(path)) {
        if (!real_) throw std::runtime_error("cannot load " + path);
        forward = real_.get();
    }

  private:
    std::unique_ptr<discotrel::BoardModule> real_;
};

// Reads n character cells of a line from (x, y) (20: the 21st cell reaches into the frame): each
// cell's 5 × 7 dots matched against the glyph table; an empty cell reads as a blank, an unknown one
// as '?'. Trailing blanks go.
inline std::string read_line(const Board& b, int x, int y, int n = 20) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        const int cx = x + 6 * i;
        glyphs::Glyph cell{};
        for (int r = 0; r < glyphs::kGlyphRows; ++r)
            for (int c = 0; c < glyphs::kGlyphColumns; ++c)
                if (cx + c < 128 && y + r < 64 && b[cx + c][y + r])
                    cell[r] |= std::uint8_t(1u << (glyphs::kGlyphColumns - 1 - c));
        char found = '?';
        if (cell == glyphs::Glyph{}) found = ' ';
        for (int code = 1; code < 256 && found == '?'; ++code) {
            const glyphs::Glyph* g = glyphs::find_glyph(static_cast<unsigned char>(code));
            if (g && *g == cell) found = static_cast<char>(code);
        }
        text += found;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

inline std::string status_line(const Board& b) {
    return read_line(b, 3, 54);
}
inline std::string time_line(const Board& b) {
    return read_line(b, 3, 4);
}

}  // namespace discotrel_test
