// The text commands: glyph shapes, layout, clamps, lower-casing, the Array's asterisk.
#include "tests/modules/pelmora/board_fixture.h"

namespace {

using Rows = std::vector<std::string>;  // '#' lit, '.' unlit: a region of the board

// The glyphs as the board shows them, row 0 at the top.
const Rows kC = {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."};
const Rows kS = {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."};
const Rows kY = {"#...#", "#...#", "#...#", ".####", "....#", "#...#", ".###."};
const Rows kG = {".###.", "#....", "#....", "#.###", "#...#", "#...#", ".###."};
const Rows kGreater = {".....", ".#...", "..#..", "...#.", "..#..", ".#...", "....."};
const Rows kAUmlaut = {"#...#", "..#..", ".#.#.", "#...#", "#...#", "#####", "#...#"};
const Rows kAsterisk = {".....", "..#..", "..#..", "#####", ".#.#.", "#...#", "....."};
const Rows kRaisedAsterisk = {"..#..", "..#..", "#####", ".#.#.", "#...#", ".....", "....."};
const Rows kEmpty(8, "......");

// Pads a glyph to its 6 × 8 cell: the free column on the right and the free row below.
Rows cell(Rows glyph) {
    for (auto& row : glyph) row += '.';
    glyph.push_back("......");
    return glyph;
}

}  // namespace

class TextTest : public BoardTest {
  protected:
    // The region at (x, y) as rows of '#' and '.', from the board picture or the Array.
    Rows region(int x, int y, int w, int h, bool array = false) {
        Rows rows;
        for (int j = y; j < y + h; ++j) {
            std::string row;
            for (int i = x; i < x + w; ++i) {
                const bool on = i >= 0 && i < 128 && j >= 0 && j < 64 &&
                                (array ? board.array_dot(i, j) : board_dot(i, j));
                row += on ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(TextTest, BootLineStandsInEighteenCells) {
    send("WriteMatrixText\t10\t25\tsystem is starting\t1");
    EXPECT_EQ(region(10, 25, 6, 8), cell(kS));
    EXPECT_EQ(region(16, 25, 6, 8), cell(kY));
    EXPECT_EQ(region(10 + 6 * 6, 25, 6, 8), kEmpty);     // the first blank
    EXPECT_EQ(region(10 + 17 * 6, 25, 6, 8), cell(kG));  // the 18th cell
    for (const auto& [x, y] : lit_board_dots()) {
        EXPECT_GE(y, 25);
        EXPECT_LE(y, 31);
        EXPECT_LT(x, 10 + 18 * 6);
    }
}

TEST_F(TextTest, CapitalsDrawTheirLowerCaseGlyphs) {
    send("WriteMatrixText\t1\t1\tCMD> \t1");
    EXPECT_EQ(region(1, 1, 6, 8), cell(kC));
    EXPECT_EQ(region(19, 1, 6, 8), cell(kGreater));
    EXPECT_EQ(region(25, 1, 6, 8), kEmpty);
    send("ClearMatrixBoard");
    send("WriteMatrixText\t0\t0\t\xC4\xDF\t1");  // Ä draws ä; ß has no glyph
    EXPECT_EQ(region(0, 0, 6, 8), cell(kAUmlaut));
    EXPECT_EQ(region(6, 0, 6, 8), kEmpty);
}

TEST_F(TextTest, CarriageReturnAndLineFeed) {
    const struct {
        const char* text;
        Rows expected;  // region (0, 0) to (17, 23): three cells wide, three rows high
    } cases[] = {
        {"c\r\ns",
         {".###..............", "#...#.............", "#.................", "#.................",
          "#.................", "#...#.............", ".###..............", "..................",
          ".###..............", "#...#.............", "#.................", ".###..............",
          "....#.............", "#...#.............", ".###..............", "..................",
          "..................", "..................", "..................", "..................",
          "..................", "..................", "..................", ".................."}},
        // A lone CR goes down at the current column.
        {"c\rs",
         {".###..............", "#...#.............", "#.................", "#.................",
          "#.................", "#...#.............", ".###..............", "..................",
          ".......###........", "......#...#.......", "......#...........", ".......###........",
          "..........#.......", "......#...#.......", ".......###........", "..................",
          "..................", "..................", "..................", "..................",
          "..................", "..................", "..................", ".................."}},
    };
    for (const auto& c : cases) {
        send("ClearMatrixBoard");
        send(std::string("WriteMatrixText\t0\t0\t") + c.text + "\t1");
        EXPECT_EQ(region(0, 0, 18, 24), c.expected) << c.text;
    }
    // A lone LF returns to the starting column on the same row and writes over it.
    send("ClearMatrixBoard");
    send("WriteMatrixText\t6\t0\ts\nc\t1");
    Rows both = cell(kS);
    for (size_t r = 0; r < kC.size(); ++r)
        for (size_t i = 0; i < 5; ++i)
            if (kC[r][i] == '#') both[r][i] = '#';
    EXPECT_EQ(region(6, 0, 6, 8), both);
    EXPECT_EQ(region(12, 0, 6, 8), kEmpty);
}

TEST_F(TextTest, GlyphsAreClampedToTheBoard) {
    send("WriteMatrixText\t124\t0\tc\t1");  // past 123: the left edge, same rows
    EXPECT_EQ(region(0, 0, 6, 8), cell(kC));
    send("ClearMatrixBoard");
    send("WriteMatrixText\t-7\t-3\tc\t1");
    EXPECT_EQ(region(0, 0, 6, 8), cell(kC));
    send("ClearMatrixBoard");
    send("WriteMatrixText\t0\t60\tc\t1");  // drawn at 58; the bottom row falls off
    Rows cut(kC.begin(), kC.begin() + 6);
    for (auto& row : cut) row += '.';
    EXPECT_EQ(region(0, 58, 6, 6), cut);
    send("ClearMatrixBoard");
    // From 3, characters 1 to 21 stand at 3 .. 123; the 22nd at 0.
    send("WriteMatrixText\t3\t20\t.....................c\t1");
    EXPECT_EQ(region(0, 20, 5, 5), Rows(kC.begin(), kC.begin() + 5));
    EXPECT_TRUE(board_dot(123 + 2, 20 + 5));
}

TEST_F(TextTest, ArrayTextClampedToRow64DisturbsNothing) {
    send("WriteArrayText\t0\t63\thh\t1");
    EXPECT_EQ(region(0, 58, 12, 6, true), (Rows{"#...#.#...#.", "#...#.#...#.", "#...#.#...#.",
                                                "#####.#####.", "#...#.#...#.", "#...#.#...#."}));
    EXPECT_EQ(lit_array_dots().size(), 2u * 15u);  // the bottom row of each h is lost
}

TEST_F(TextTest, WritingAgainUnlitErasesExactlyTheGlyphs) {
    send("SetMatrixPixel\t5\t0\t1");  // the free column of the first cell
    send("WriteMatrixText\t0\t0\tCMD> 123\t1");
    send("WriteMatrixText\t0\t0\tCMD> 123\t0");
    EXPECT_EQ(lit_board_dots(), (Dots{{5, 0}}));
}

TEST_F(TextTest, TheArrayAsteriskSitsOneRowHigher) {
    send("WriteArrayText\t0\t0\t*\t1");
    EXPECT_EQ(region(0, 0, 6, 8, true), cell(kRaisedAsterisk));
    send("WriteMatrixText\t0\t0\t*\t1");
    EXPECT_EQ(region(0, 0, 6, 8), cell(kAsterisk));
    send("UpdateMatrixBoard");
    EXPECT_EQ(region(0, 0, 6, 8), cell(kRaisedAsterisk));
}
