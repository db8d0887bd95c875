// The player's own picture of the board: 129 × 65 signed cells, x major (cell (x, y) at
// x × 65 + y). Only x 0..127, y 0..63 are ever sent; column 128 and row 64 are spare, so a
// glyph clamped to y = 58 may touch row 64 harmlessly. 0 is dark, anything else lit.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "shared/board/board_geometry.h"

namespace discotrel {

constexpr int kBoardWidth = board::kLcdWidth;
constexpr int kBoardHeight = board::kLcdHeight;

class PixelArray {
  public:
    static constexpr int kColumns = kBoardWidth + 1;
    static constexpr int kRows = kBoardHeight + 1;

    bool operator==(const PixelArray&) const = default;

    std::int32_t at(int x, int y) const { return cells_[x * kRows + y]; }
    void set(int x, int y, std::int32_t value) { cells_[x * kRows + y] = value; }

    // Every shown cell to 0; the spare column and row stay.
    void clear();
    // Cells x..x+width-1 × y..y+height-1 to value. No clipping: callers keep inside.
    void fill_box(int x, int y, int width, int height, std::int32_t value);
    // One glyph of the board font (not lower-cased), clamped like the board's text commands.
    void draw_glyph(long long x, long long y, unsigned char code, std::int32_t value);
    // A single-byte text in 6 × 8 cells, lower-cased, CR down 8 rows, LF back to the start.
    void draw_text(long long x, long long y, std::string_view text, std::int32_t value);

  private:
    std::array<std::int32_t, kColumns * kRows> cells_{};
};

// Sends the whole picture as the board module's command lines: "ClearMatrixArray", then
// "SetArrayPixel\tx\ty\t1" for every lit cell column by column (y rising within a column),
// then "UpdateMatrixBoard". send(const char*) gets each line.
template <class Send>
void send_pixel_array(const PixelArray& pixels, Send&& send) {
    send("ClearMatrixArray");
    char line[32] = "SetArrayPixel\t";
    constexpr int kPrefix = 14;
    for (int x = 0; x < kBoardWidth; ++x) {
        // The x field is the same for a whole column.
        int n = kPrefix;
        if (x >= 100) line[n++] = char('0' + x / 100);
        if (x >= 10) line[n++] = char('0' + x / 10 % 10);
        line[n++] = char('0' + x % 10);
        line[n++] = '\t';
        for (int y = 0; y < kBoardHeight; ++y) {
            if (pixels.at(x, y) == 0) continue;
            int m = n;
            if (y >= 10) line[m++] = char('0' + y / 10);
            line[m++] = char('0' + y % 10);
            line[m++] = '\t';
            line[m++] = '1';
            line[m] = '\0';
            send(static_cast<const char*>(line));
        }
    }
    send("UpdateMatrixBoard");
}

}  // namespace discotrel
