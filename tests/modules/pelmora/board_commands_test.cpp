// The LCD board's drawing commands, read back from the board picture and the Array.
#include <algorithm>

#include "tests/modules/pelmora/board_fixture.h"

using pelmora::kLightOff;
using pelmora::kLightOn;
using picture::rgb;

// Samples every fifth column and every seventh row, which is enough to catch stray pixels without
// reading all of them.
TEST_F(BoardTest, StartsWithTheWholePictureInTheBackgroundColour) {
    for (int y = 0; y < pelmora::kPictureHeight; y += 7)
        for (int x = 0; x < pelmora::kPictureWidth; x += 5)
            ASSERT_EQ(board.picture_pixel(x, y), rgb(140, 166, 106));
}

// Dot (x, y) fills pixels 4x+1 to 4x+3 and 4y+1 to 4y+3; for dot (127, 63) that is 509 to 511 by
// 253 to 255. Pixels on multiples of 4 belong to the grid.
TEST_F(BoardTest, SetMatrixPixelPaintsTheDotsSquareOnly) {
    send("SetMatrixPixel\t0\t0\t1");
    send("SetMatrixPixel\t127\t63\t1");
    for (int p : {1, 2, 3}) {
        for (int q : {1, 2, 3}) {
            EXPECT_EQ(board.picture_pixel(p, q), rgb(31, 43, 23));
            EXPECT_EQ(board.picture_pixel(508 + p, 252 + q), rgb(31, 43, 23));
        }
    }
    // Includes grid pixels at and next to painted squares, and the last picture pixel (512, 256).
    for (auto [x, y] : {std::pair{0, 0}, {4, 4}, {0, 2}, {4, 1}, {512, 256}, {508, 254}})
        EXPECT_EQ(board.picture_pixel(x, y), kLightOff.background) << x << "," << y;
    send("SetMatrixPixel\t0\t0\t0");
    EXPECT_EQ(board.picture_pixel(2, 2), kLightOff.background);
}

// Each line lies just outside the 128 × 64 dots or the 1024 Array bytes; the two boxes lie partly
// outside, and nothing of them may be drawn.
TEST_F(BoardTest, DotsOffTheBoardChangeNothing) {
    for (const char* line :
         {"SetMatrixPixel\t128\t0\t1", "SetMatrixPixel\t-1\t5\t1", "SetMatrixPixel\t5\t64\t1",
          "SetArrayPixel\t128\t0\t1", "SetArrayPixel\t0\t-1\t1", "WriteMAXArrayByte\t1024\t255",
          "WriteMAXArrayByte\t-1\t255", "DrawMatrixBox\t-5\t-5\t5\t5\t1",
          "DrawArrayBox\t128\t0\t10\t10\t1"})
        send(line);
    EXPECT_EQ(lit_board_dots(), Dots{});
    EXPECT_EQ(lit_array_dots(), Dots{});
}

TEST_F(BoardTest, NumberFieldsInHexAndBinary) {
    // $ marks hex and % binary: $10 is 16 and %11 is 3.
    send("SetMatrixPixel\t$10\t%11\t1");
    EXPECT_EQ(lit_board_dots(), (Dots{{16, 3}}));
}

TEST_F(BoardTest, ArrayBitsFollowTheByteLayout) {
    send("SetArrayPixel\t9\t2\t1");
    // Rows take 16 bytes, so row 2 starts at byte 32, and x 9 falls in byte 1 at index 9 - 8 = 1;
    // bits count down from the top, 7 - 1 = 6, giving 0x40.
    EXPECT_EQ(board.array_byte(33), 0x40);  // row 2, byte 1, bit 6
    send("WriteMAXArrayByte\t33\t255");
    EXPECT_EQ(lit_array_dots(),
              (Dots{{8, 2}, {9, 2}, {10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 2}}));
    send("WriteMAXArrayByte\t0\t-1");
    EXPECT_EQ(board.array_byte(0), 0xFF);
    // $1FF01 keeps 0x01; byte 1023 is row 63, byte 15, and its lowest bit is x 15 × 8 + 7 = 127.
    send("WriteMAXArrayByte\t1023\t$1FF01");  // only the low 8 bits
    EXPECT_EQ(board.array_byte(1023), 0x01);
    EXPECT_TRUE(board.array_dot(127, 63));
    send("ClearMatrixArray");
    EXPECT_EQ(lit_array_dots(), Dots{});
    // Clearing the Array also leaves the picture empty, because Array writes never reached the
    // picture.
    EXPECT_EQ(lit_board_dots(), Dots{}) << "the Array is never shown by itself";
}

struct LineCase {
    const char* args;  // X, Y, W, H
    Dots dots;
};

TEST_F(BoardTest, LinesOnBoardAndArrayAlike) {
    const LineCase cases[] = {
        {"0\t0\t10\t4",
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 3}, {9, 3}}},
        // The single-precision sum passes the extent one step early: (1, 10) is not drawn.
        {"0\t0\t2\t11",
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}}},
        {"3\t3\t4\t4", {{3, 3}, {4, 4}, {5, 5}, {6, 6}}},
        {"7\t7\t1\t1", {{7, 7}}},
        {"10\t10\t-2\t1", {{7, 10}, {8, 10}, {9, 10}, {10, 10}}},
        {"10\t10\t1\t-1", {{10, 8}, {10, 9}, {10, 10}}},
        {"5\t5\t-3\t-3", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"126\t0\t5\t1", {{126, 0}, {127, 0}}},
        {"-2\t0\t5\t1", {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        // The same arguments must give the same dots on the picture and in the Array.
        for (const char* target : {"Matrix", "Array"}) {
            send("ClearMatrixBoard");
            send("ClearMatrixArray");
            send(std::string("Draw") + target + "Line\t" + c.args + "\t1");
            auto drawn = target[0] == 'M' ? lit_board_dots() : lit_array_dots();
            EXPECT_EQ(drawn, c.dots) << target << " line " << c.args;
        }
    }
}

TEST_F(BoardTest, StraightLineForms) {
    const struct {
        const char* line;
        Dots dots;
    } cases[] = {
        {"DrawMatrixLineX\t10\t5\t4\t1", {{10, 5}, {11, 5}, {12, 5}, {13, 5}}},
        {"DrawMatrixLineX\t10\t5\t1\t1", {{10, 5}}},
        {"DrawMatrixLineX\t10\t5\t0\t1", {{9, 5}, {10, 5}}},
        {"DrawMatrixLineY\t10\t5\t3\t1", {{10, 5}, {10, 6}, {10, 7}}},
        {"DrawMatrixLineY\t10\t5\t0\t1", {{10, 4}, {10, 5}}},
    };
    for (const auto& c : cases) {
        send("ClearMatrixBoard");
        send(c.line);
        EXPECT_EQ(lit_board_dots(), c.dots) << c.line;
        std::string array_line = c.line;
        // Characters 4 to 9 are "Matrix", so "DrawMatrixLineX" becomes "DrawArrayLineX" with the
        // same arguments.
        array_line.replace(4, 6, "Array");
        send("ClearMatrixArray");
        send(array_line);
        EXPECT_EQ(lit_array_dots(), c.dots) << array_line;
    }
}

// Extents at the int limits must still end; the first line stays entirely left of the board, while
// both Array lines start at (0, 0).
TEST_F(BoardTest, HugeLinesEndWithoutHanging) {
    send("DrawMatrixLine\t-2147483648\t0\t2147483647\t1\t1");
    send("DrawArrayLine\t0\t0\t-2147483648\t2147483647\t1");
    send("DrawArrayLine\t0\t0\t2147483647\t-2147483648\t1");
    EXPECT_EQ(lit_board_dots(), Dots{});
    EXPECT_TRUE(board.array_dot(0, 0));
}

TEST_F(BoardTest, BoxesFillAndClear) {
    // A zero width or a negative height draws nothing.
    send("DrawMatrixBox\t5\t5\t0\t10\t1");
    send("DrawMatrixBox\t5\t5\t10\t-1\t1");
    EXPECT_EQ(lit_board_dots(), Dots{});
    // 109 × 17 = 1853 dots; dots are listed column by column, so the first is (9, 24) and the last
    // is (9 + 108, 24 + 16).
    send("DrawMatrixBox\t9\t24\t109\t17\t1");
    const auto dots = lit_board_dots();
    EXPECT_EQ(dots.size(), 1853u);
    EXPECT_EQ(dots.front(), (std::pair{9, 24}));
    EXPECT_EQ(dots.back(), (std::pair{117, 40}));
    // The trailing space in "17 " still reads as 17, since this box clears exactly what the last
    // one drew.
    send("DrawMatrixBox\t9\t24\t109\t17 \t0");
    EXPECT_EQ(lit_board_dots(), Dots{});

    send("DrawArrayBox\t120\t60\t100\t100\t1");
    // Clipped to columns 120 to 127 and rows 60 to 63: 8 × 4 dots.
    EXPECT_EQ(lit_array_dots().size(), 8u * 4u);
}

TEST_F(BoardTest, UpdateMatrixBoardPaintsEveryDotFromTheArrayAndLeavesTheGrid) {
    // UpdateMatrixBoard repaints every dot from the Array, so a board-only dot is overwritten with
    // the background.
    send("SetMatrixPixel\t50\t50\t1");  // not in the Array: painted over
    send("SetArrayPixel\t1\t1\t1");
    send("SetArrayPixel\t127\t0\t1");
    send("EnablePelmoraLight");
    send("UpdateMatrixBoard");
    EXPECT_EQ(lit_board_dots(), (Dots{{1, 1}, {127, 0}}));
    EXPECT_EQ(dot_colour(1, 1), kLightOn.dot);
    EXPECT_EQ(dot_colour(50, 50), kLightOn.background);
    // The grid pixel at (0, 0) also takes the light-on background.
    EXPECT_EQ(board.picture_pixel(0, 0), kLightOn.background);
}

// Enabling the light recolours drawn dots and the background in place; enabling it again changes
// nothing, and ClearMatrixBoard uses the current light's background.
TEST_F(BoardTest, LightSwitchesExactlyTheColoursOfTheOtherPair) {
    send("SetMatrixPixel\t3\t3\t1");
    send("EnablePelmoraLight");
    EXPECT_EQ(dot_colour(3, 3), rgb(1, 13, 52));
    EXPECT_EQ(dot_colour(4, 3), rgb(66, 108, 253));
    EXPECT_EQ(board.picture_pixel(0, 0), rgb(66, 108, 253));
    send("EnablePelmoraLight");
    EXPECT_EQ(dot_colour(3, 3), rgb(1, 13, 52));
    EXPECT_EQ(board.picture_pixel(0, 0), rgb(66, 108, 253));
    send("ClearMatrixBoard");
    // 3 × 4 + 2 is the centre pixel of dot (3, 3).
    EXPECT_EQ(board.picture_pixel(3 * 4 + 2, 3 * 4 + 2), rgb(66, 108, 253));
    send("SetMatrixPixel\t3\t3\t1");
    send("DisablePelmoraLight");
    EXPECT_EQ(dot_colour(3, 3), rgb(31, 43, 23));
    EXPECT_EQ(board.picture_pixel(512, 256), rgb(140, 166, 106));
}

TEST_F(BoardTest, BoardScrollMovesDotsWithTheirGrid) {
    send("SetMatrixPixel\t5\t10\t1");
    send("SetMatrixPixel\t6\t0\t1");
    // Up 8 moves (5, 10) to (5, 2), and (6, 0) leaves the top and is lost; negative counts below
    // change nothing, and counts of 64 or more clear everything.
    send("ScrollPelmoraUp\t8");
    EXPECT_EQ(lit_board_dots(), (Dots{{5, 2}}));
    send("ScrollPelmoraDown\t3");
    EXPECT_EQ(lit_board_dots(), (Dots{{5, 5}}));
    send("ScrollPelmoraDown\t-1");
    send("ScrollPelmoraUp\t-4");
    EXPECT_EQ(lit_board_dots(), (Dots{{5, 5}}));
    send("ScrollPelmoraUp\t70");
    EXPECT_EQ(lit_board_dots(), Dots{});
    send("SetMatrixPixel\t0\t0\t1");
    send("ScrollPelmoraDown\t64");
    EXPECT_EQ(lit_board_dots(), Dots{});
}

TEST_F(BoardTest, BoardScrollByZeroChangesNothingButStillShows) {
    send("SetMatrixPixel\t5\t10\t1");
    const auto* display = frame.display();
    // Polls the display's count of finished shows for up to 5 s and reports whether it passed the
    // given value.
    const auto wait_shown = [&](std::uint64_t after) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (display->shows_done() <= after && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return display->shows_done() > after;
    };
    // Waits for the first show, so the baseline taken next is not followed by a show already in
    // progress.
    ASSERT_TRUE(wait_shown(0));
    const auto before = display->shows_done();
    send("ScrollPelmoraUp\t0");
    EXPECT_TRUE(wait_shown(before));
    EXPECT_EQ(lit_board_dots(), (Dots{{5, 10}}));
}

TEST_F(BoardTest, ArrayScrollMovesRowsAndClearsTheRest) {
    send("SetArrayPixel\t3\t1\t1");
    send("SetArrayPixel\t4\t63\t1");
    // Array scrolls move whole rows: up 1 puts row 1 at row 0 and row 63 at row 62, and the rows
    // scrolled in are cleared.
    send("ScrollLCDArrayUp\t1");
    EXPECT_EQ(lit_array_dots(), (Dots{{3, 0}, {4, 62}}));
    send("ScrollLCDArrayDown\t2");
    EXPECT_EQ(lit_array_dots(), (Dots{{3, 2}}));
    send("ScrollLCDArrayDown\t-3");
    EXPECT_EQ(lit_array_dots(), (Dots{{3, 2}}));
    send("ScrollLCDArrayDown\t64");
    EXPECT_EQ(lit_array_dots(), Dots{});
    send("SetArrayPixel\t3\t1\t1");
    send("ScrollLCDArrayUp\t1000");
    EXPECT_EQ(lit_array_dots(), Dots{});
}

TEST_F(BoardTest, CommandNamesAreCaseSensitiveAndUnknownOnesIgnored) {
    // Covers wrong case, an empty line, a name with a suffix, a leading space and a line of bare
    // tabs.
    for (const char* line : {"setmatrixpixel\t1\t1\t1", "SETMATRIXPIXEL\t1\t1\t1", "",
                             "SetMatrixPixel1\t1\t1\t1", " SetMatrixPixel\t1\t1\t1", "\t\t\t"}) {
        send(line);
        // An ignored line still marks the board ready.
        EXPECT_STREQ(frame.ready(), "yes");
    }
    EXPECT_EQ(lit_board_dots(), Dots{});
}

// No fixture: init has run but start has not, so no display thread exists yet.
TEST(BoardBeforeDisplay, OnlyLightAndScrollsActBeforeTheDisplayIsUp) {
    pelmora::LcdBoard board;
    vantrel::ModuleFrame frame(board, platform::open_headless_window);
    frame.init();
    for (const char* line :
         {"SetArrayPixel\t1\t1\t1", "WriteMAXArrayByte\t0\t255", "DrawArrayBox\t0\t0\t10\t10\t1",
          "SetMatrixPixel\t1\t1\t1", "ClearMatrixBoard", "WriteArrayText\t0\t0\tabc\t1"})
        frame.setcommand(line);
    // All Array bytes are still zero, so the Array commands were ignored before the display was
    // up.
    for (int n = 0; n < pelmora::kArrayBytes; ++n) ASSERT_EQ(board.array_byte(n), 0) << n;
    EXPECT_EQ(board.picture_pixel(6, 6), kLightOff.background);

    frame.setcommand("EnablePelmoraLight");
    EXPECT_EQ(board.colours().background, kLightOn.background);
    EXPECT_EQ(board.picture_pixel(0, 0), kLightOn.background);

    // The display comes up with a board cleared in the colours of the current light.
    ASSERT_STREQ(frame.start(0, 0), "ready");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::string(frame.ready()) != "yes" && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(board.picture_pixel(100, 100), kLightOn.background);
    frame.setcommand("SetArrayPixel\t1\t1\t1");
    EXPECT_TRUE(board.array_dot(1, 1));
}

TEST_F(BoardTest, AfterStopCommandsStillDrawOnThePicture) {
    EXPECT_STREQ(frame.stop(), "LCD-Matrix-Board-Modull is closed ...");
    send("SetMatrixPixel\t2\t2\t1");
    EXPECT_EQ(lit_board_dots(), (Dots{{2, 2}}));
    // A new start clears the board again; the Array keeps its content.
    send("SetArrayPixel\t9\t9\t1");
    // The second start gives thread "2" and clears the picture, while the Array keeps the dot set
    // before it.
    ASSERT_STREQ(frame.start(0, 0), "ready");
    wait_ready();
    EXPECT_EQ(lit_board_dots(), Dots{});
    EXPECT_TRUE(board.array_dot(9, 9));
    EXPECT_STREQ(frame.thread(), "2");
}

TEST_F(BoardTest, BadInputIsHarmless) {
    std::string binary;
    // Bytes 1 to 255 only: a 0 byte would end the C string that send passes on.
    for (int c = 1; c < 256; ++c) binary += static_cast<char>(c);
    // 2 << 20 is 2 MiB of 'A'.
    const std::string huge(2 << 20, 'A');
    std::string long_text = "WriteMatrixText\t0\t0\t";
    // Cycles CR, LF and '#' over a million characters of text.
    for (int i = 0; i < (1 << 20); ++i) long_text += "\r\n#"[i % 3];
    const std::string lines[] = {
        huge,
        "SetMatrixPixel\t" + huge,
        long_text,
        "WriteArrayText\t2147483647\t2147483647\t" + binary + "\t1",
        "DrawMatrixBox\t-2147483648\t-2147483648\t2147483647\t2147483647\t0",
        "DrawArrayBox\t99999999999999999999\t1\t1\t1\t1",
        "ScrollPelmoraUp\t2147483647",
        "ScrollLCDArrayDown\t-2147483648",
        "SetArrayPixel" + binary,
    };
    for (const auto& line : lines) send(line);
    EXPECT_STREQ(frame.ready(), "yes");
    // A null command answers with an empty string rather than failing.
    EXPECT_STREQ(frame.setcommand(nullptr), "");
}
