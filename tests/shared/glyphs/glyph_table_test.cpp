// The font's coverage and its layout.
#include "shared/glyphs/glyph_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/glyphs/text_layout.h"

TEST(GlyphTable, HasExactlyTheSixtyFourCodes) {
    std::string codes;
    // The loop runs from 0 to 255, so the expected codes are listed in ascending byte order.
    // Upper-case letters have no glyph.
    for (int c = 0; c < 256; ++c)
        if (glyphs::find_glyph(static_cast<unsigned char>(c))) codes += static_cast<char>(c);
    EXPECT_EQ(codes, std::string("!\"#%()*+,-./0123456789:;<=>?@[\\]_abcdefghijklmnopqrstuvwxyz|") +
                         "\x80\xE4\xF6\xFC");
    EXPECT_EQ(codes.size(), 64u);
}

// Codes without a glyph give null in both styles, which also compares equal. For '*' the two
// styles point at different rows, and only Array's first row is set.
TEST(GlyphTable, OnlyTheAsteriskDiffersForTheArray) {
    for (int c = 0; c < 256; ++c) {
        const auto* board = glyphs::find_glyph(static_cast<unsigned char>(c));
        const auto* array =
            glyphs::find_glyph(static_cast<unsigned char>(c), glyphs::GlyphStyle::Array);
        if (c == '*') {
            ASSERT_NE(*board, *array);
            EXPECT_EQ((*array)[0], 0b00100);
            EXPECT_EQ((*board)[0], 0);
        } else {
            EXPECT_EQ(board, array) << c;
        }
    }
}

TEST(GlyphLayout, PlotsColumnByColumnAfterTheClamp) {
    std::vector<std::pair<int, int>> plotted;
    // The '|' glyph plots as one column of five points. Drawn at 200, 70, they land at x 2 and y
    // 59 to 63, top to bottom.
    glyphs::draw_glyph(200, 70, '|', glyphs::GlyphStyle::Board,
                       [&](int x, int y) { plotted.emplace_back(x, y); });
    EXPECT_EQ(plotted,
              (std::vector<std::pair<int, int>>{{2, 59}, {2, 60}, {2, 61}, {2, 62}, {2, 63}}));
}
