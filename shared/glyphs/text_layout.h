// How a single-byte text is laid out in 6 × 8 cells: the one layout of the LCD board's text
// commands and the CD player's renderer.
#pragma once

#include <string_view>

#include "shared/glyphs/glyph_table.h"
#include "shared/text/cp1252.h"

namespace glyphs {

constexpr int kCellWidth = 6;
constexpr int kCellHeight = 8;

// Where a glyph drawn at (x, y) lands: negative coordinates go to 0, an x past 123 to the left
// edge of the same rows, a y past 58 to 58 (its bottom row then on row 64).
constexpr void clamp_glyph_origin(long long& x, long long& y) {
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x > 123) x = 0;
    if (y > 58) y = 58;
}

// Calls plot(x, y) for every lit cell of the glyph of code at (x, y), after the clamp,
// column by column. A code without a glyph plots nothing.
template <class Plot>
void draw_glyph(long long x, long long y, unsigned char code, GlyphStyle style, Plot&& plot) {
    const Glyph* glyph = find_glyph(code, style);
    if (!glyph) return;
    clamp_glyph_origin(x, y);
    const int gx = static_cast<int>(x), gy = static_cast<int>(y);
    for (int c = 0; c < kGlyphColumns; ++c) {
        const unsigned bit = 1u << (kGlyphColumns - 1 - c);
        for (int r = 0; r < kGlyphRows; ++r)
            if ((*glyph)[r] & bit) plot(gx + c, gy + r);
    }
}

// Lays text out from (x, y): CR moves 8 rows down, LF back to the starting column, every other
// byte is lower-cased (Windows-1252), drawn, and advances 6 columns, glyph or not.
template <class Plot>
void draw_text(long long x, long long y, std::string_view text, GlyphStyle style, Plot&& plot) {
    // 64-bit positions: a long text from a large start never overflows.
    const long long x0 = x;
    for (unsigned char c : text) {
        if (c == 13) {
            y += kCellHeight;
        } else if (c == 10) {
            x = x0;
        } else {
            draw_glyph(x, y, text::cp1252_lower(c), style, plot);
            x += kCellWidth;
        }
    }
}

}  // namespace glyphs
