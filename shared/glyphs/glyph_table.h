// The boards' 5 × 7 font: 64 glyphs keyed by single-byte (Windows-1252) code.
// Letters have capital shapes but are stored under the small letters a-z, because text is
// lower-cased before the lookup.
#pragma once

#include <array>
#include <cstdint>

namespace glyphs {

constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 7;

// One glyph: a row mask per row, bit 4 the leftmost column. An unlit cell is left untouched.
using Glyph = std::array<std::uint8_t, kGlyphRows>;

enum class GlyphStyle {
    Board,  // the board's own glyphs (WriteMatrixText, the CD player)
    Array,  // WriteArrayText: the asterisk one row higher
};

// The glyph of a code, or nullptr when the code has none (space, capitals, most others).
const Glyph* find_glyph(unsigned char code, GlyphStyle style = GlyphStyle::Board);

}  // namespace glyphs
