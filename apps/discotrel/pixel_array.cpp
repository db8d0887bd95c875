/*
 * Draws into the player's cell array: clear and fill_box set rectangles through set, and glyph and
 * text drawing pass each point the board font lays out to set with the given value.
 */
#include "apps/discotrel/pixel_array.h"

#include "shared/glyphs/text_layout.h"

namespace discotrel {

void PixelArray::clear() {
    fill_box(0, 0, kBoardWidth, kBoardHeight, 0);
}

void PixelArray::fill_box(int x, int y, int width, int height, std::int32_t value) {
    // Bounds are inclusive, so a width or height of 0 or less sets nothing.
    for (int i = x; i <= x + width - 1; ++i)
        for (int j = y; j <= y + height - 1; ++j) set(i, j, value);
}

void PixelArray::draw_glyph(long long x, long long y, unsigned char code, std::int32_t value) {
    glyphs::draw_glyph(x, y, code, glyphs::GlyphStyle::Board,
                       [&](int gx, int gy) { set(gx, gy, value); });
}

void PixelArray::draw_text(long long x, long long y, std::string_view text, std::int32_t value) {
    glyphs::draw_text(x, y, text, glyphs::GlyphStyle::Board,
                      [&](int gx, int gy) { set(gx, gy, value); });
}

}  // namespace discotrel
