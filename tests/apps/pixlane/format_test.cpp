// SWR, RAW, PBI and ASM: exact bytes written and what the readers make of odd input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/pixlane/source_text_formats.h"
#include "apps/pixlane/swr_format.h"
#include "tests/apps/pixlane/test_pictures.h"

namespace pixlane {
namespace {

// The SWR writer emits 2688 bytes, one per pixel of the 96 × 28 picture, so pixel (x, y) sits at
// byte 96·y + x: for example (5, 2) is byte 197, holding 1 for black and 0 for white.
TEST(SwrFormat, WritesOneBytePerPixelInRowOrder) {
    const BwPicture p = checker_with_frame();
    const std::vector<uint8_t> bytes = write_swr(p);
    ASSERT_EQ(bytes.size(), 2688u);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            ASSERT_EQ(bytes[96 * y + x], p.at(x, y) ? 1 : 0) << x << "," << y;
}

TEST(SwrFormat, AllWhiteAndAllBlack) {
    BwPicture black;
    black.black.fill(true);
    // A default-built BwPicture is all white, so its SWR file is 2688 zero bytes.
    EXPECT_EQ(write_swr(BwPicture{}), std::vector<uint8_t>(2688, 0));
    EXPECT_EQ(write_swr(black), std::vector<uint8_t>(2688, 1));
}

// Checks the round trip both ways: reading restores the picture, and writing the read picture
// gives back the same bytes.
TEST(SwrFormat, ReadsWhatItWroteAndRewritesTheSameFile) {
    const std::vector<uint8_t> file = write_swr(checker_with_frame());
    EXPECT_EQ(read_swr(file), checker_with_frame());
    EXPECT_EQ(write_swr(read_swr(file)), file);
}

TEST(SwrFormat, ShortLongAndNonBinaryFiles) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<int> black;  // pixel indices expected black; all others white
        std::vector<uint8_t> rewritten_prefix;
    };
    // 100 bytes of 1 cover all 96 pixels of row 0 and the first 4 of row 1, so pixels 0 to 99 read
    // black.
    std::vector<uint8_t> hundred(100, 1);
    std::vector<uint8_t> long_file(3000, 0);
    // Any nonzero byte reads as black: byte 5 holds 7 and still comes out black, and it is written
    // back as 1.
    long_file[5] = 7;
    // The ones placed past byte 2688 must not reach the picture, since the reader stops after the
    // last pixel.
    std::fill(long_file.begin() + 2688, long_file.end(), 1);
    std::vector<int> first_hundred;
    for (int i = 0; i < 100; ++i) first_hundred.push_back(i);
    const std::vector<Case> cases = {
        {"empty file", {}, {}, {0, 0}},
        {"100 bytes: row 0 and 4 pixels of row 1", hundred, first_hundred, {1, 1}},
        {"byte 255 is black and saved as 1", {0, 255, 0}, {1}, {0, 1, 0}},
        {"bytes after 2688 ignored, 7 is black", long_file, {5}, {0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BwPicture p = read_swr(c.file);
        BwPicture expected;
        // Pixel indices run row after row, so index i is pixel (i % 96, i / 96).
        for (int i : c.black) expected.black[i] = true;
        EXPECT_EQ(p, expected);
        const std::vector<uint8_t> again = write_swr(p);
        EXPECT_EQ(again.size(), 2688u);
        // Each rewrite is 2688 bytes long however long the input was; only its first bytes are
        // compared with the expected prefix.
        EXPECT_TRUE(
            std::equal(c.rewritten_prefix.begin(), c.rewritten_prefix.end(), again.begin()));
    }
    // Index 99 is pixel (3, 1), the last byte of the short file, and index 100 is pixel (4, 1),
    // the first one missing, which stays white.
    EXPECT_TRUE(read_swr(hundred).at(3, 1));
    EXPECT_FALSE(read_swr(hundred).at(4, 1));
}

// RAW holds three equal bytes per pixel, 0 for black and 255 for white: 3 × 2688 = 8064 bytes.
TEST(RawFormat, WritesThreeBytesPerPixel) {
    const BwPicture p = checker_with_frame();
    const std::vector<uint8_t> bytes = write_raw(p);
    ASSERT_EQ(bytes.size(), 8064u);
    for (int i = 0; i < kPixelCount; ++i) {
        const uint8_t v = p.black[i] ? 0 : 255;
        ASSERT_EQ(bytes[3 * i], v);
        ASSERT_EQ(bytes[3 * i + 1], v);
        ASSERT_EQ(bytes[3 * i + 2], v);
    }
    EXPECT_EQ(read_raw(bytes), p);
}

TEST(RawFormat, ThresholdPerPixel) {
    struct Case {
        uint8_t r, g, b;
        bool black;
    };
    // A pixel reads black when any one channel is below 127: (200, 200, 126) is black because of
    // its blue, while (127, 127, 127) stays white.
    const Case cases[] = {
        {200, 200, 126, true}, {127, 127, 127, false}, {126, 255, 255, true},
        {255, 126, 255, true}, {255, 255, 255, false}, {0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        // Every other byte is 255, so only pixel (1, 1) can change, and (0, 1) beside it must stay
        // white.
        std::vector<uint8_t> file(8064, 255);
        file[3 * 97] = c.r;  // pixel (1, 1)
        file[3 * 97 + 1] = c.g;
        file[3 * 97 + 2] = c.b;
        const BwPicture p = read_raw(file);
        EXPECT_EQ(p.at(1, 1), c.black);
        EXPECT_FALSE(p.at(0, 1));
    }
}

TEST(RawFormat, MissingBytesCountAsZero) {
    // Pixel 0 complete and white, pixel 1 with only red and green: its blue is 0.
    const BwPicture p = read_raw(std::vector<uint8_t>{255, 255, 255, 255, 255});
    EXPECT_FALSE(p.black[0]);
    EXPECT_TRUE(p.black[1]);
    EXPECT_TRUE(p.black[kPixelCount - 1]);
    BwPicture all_black;
    all_black.black.fill(true);
    // An empty file supplies no bytes, so every channel counts as 0 and every pixel is black.
    EXPECT_EQ(read_raw({}), all_black);
}

TEST(SourceText, PbiLayout) {
    const BwPicture p = checker_with_frame();
    const std::string text = write_pbi(p, "logo");
    const std::vector<std::string> lines = split_crlf(text);
    // Besides the 28 row lines there are the DataSection line, the label line and the
    // EndDataSection line.
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], "DataSection");
    EXPECT_EQ(lines[1], "\tlogo:");
    for (int y = 0; y < kPictureHeight; ++y) {
        const std::string& row = lines[2 + y];
        // Nine lead characters plus 96 values and 95 commas make 200 characters; value x stands at
        // 9 + 2x and its comma at 10 + 2x.
        ASSERT_EQ(row.size(), 200u);
        EXPECT_EQ(row.substr(0, 9), "\t\tData.b ");
        for (int x = 0; x < kPictureWidth; ++x) {
            EXPECT_EQ(row[9 + 2 * x], p.at(x, y) ? '1' : '0');
            if (x < 95) {
                EXPECT_EQ(row[10 + 2 * x], ',');
            }
        }
    }
    EXPECT_EQ(lines[30], "EndDataSection");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(SourceText, AsmLayout) {
    const BwPicture p = checker_with_frame();
    const std::string text = write_asm(p, "");
    const std::vector<std::string> lines = split_crlf(text);
    // The label line followed by 28 rows; an empty label leaves just a tab and the colon.
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[0], "\t:");
    for (int y = 0; y < kPictureHeight; ++y) {
        const std::string& row = lines[1 + y];
        // Five lead characters plus the same 191 characters of values and commas make 196.
        ASSERT_EQ(row.size(), 196u);
        EXPECT_EQ(row.substr(0, 5), "\t\tdb ");
        for (int x = 0; x < kPictureWidth; ++x) EXPECT_EQ(row[5 + 2 * x], p.at(x, y) ? '1' : '0');
    }
}

TEST(SourceText, LabelIsTheNameUpToItsFirstDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"logo.pbi", "logo"},
        {"/home/x/pics/logo.pbi", "logo"},
        {"/home/x/pics/logo.v2.pbi", "logo"},
        {"/home/x.dir/plain", ""},
        {"noext", ""},
        {".hidden.pbi", ""},
        {"rel/dir/a.b.c.asm", "a"},
    };
    // The label is taken from the last path component up to its first dot; a name with no dot, or
    // one that starts with a dot, gives an empty label.
    for (const auto& [path, label] : cases) EXPECT_EQ(label_for_path(path), label) << path;
}

TEST(SourceText, RoundTrips) {
    const BwPicture p = checker_with_frame();
    EXPECT_EQ(read_pbi(write_pbi(p, "logo")), p);
    EXPECT_EQ(read_asm(write_asm(p, "logo")), p);
}

TEST(SourceText, LineEndsCrLfOrLone) {
    const BwPicture p = checker_with_frame();
    std::string lf = write_pbi(p, "x"), cr = lf;
    // Dropping every CR leaves LF-only line ends, and dropping every LF leaves CR-only ones; the
    // reader accepts both.
    std::erase(lf, '\r');
    std::erase(cr, '\n');
    EXPECT_EQ(read_pbi(lf), p);
    EXPECT_EQ(read_pbi(cr), p);
}

TEST(SourceText, SpacesAfterCommasReadWrongly) {
    // "1, 0, 1, ..." puts a space where the reader expects every second value.
    std::string text = "DataSection\r\n\tx:\r\n\t\tData.b ";
    // Here value x sits at character 3x after the keyword, while the reader looks at character 2x:
    // x = 3 reads character 6, a '1', but x = 1 reads character 2, a space, so that pixel is
    // white.
    for (int x = 0; x < kPictureWidth; ++x) text += std::string(x ? ", " : "") + "1";
    text += "\r\n";
    const BwPicture p = read_pbi(text);
    // The values stand at every third character, so pixel x is black only where 2x is a
    // multiple of 3.
    for (int x = 0; x < kPictureWidth; ++x) EXPECT_EQ(p.at(x, 0), (2 * x) % 3 == 0) << x;
    // The row these values were meant to describe is all black, and the reader's result differs
    // from it.
    BwPicture spaced_right;
    for (int x = 0; x < kPictureWidth; ++x) spaced_right.set(x, 0, true);
    EXPECT_NE(p, spaced_right);
}

TEST(SourceText, ReaderRules) {
    const std::string row_ones = [] {
        std::string s;
        for (int x = 0; x < kPictureWidth; ++x) s += std::string(x ? "," : "") + "1";
        return s;
    }();
    struct Case {
        const char* name;
        bool pbi;
        std::string text;
        // For example, black_rows 1 expects row 0 black and rows 1 to 27 white.
        int black_rows;   // rows 0..black_rows-1 fully black, the rest white
        int short_black;  // or: row 0 black only up to this many pixels (when > 0)
    };
    // The cases also show that the indentation before the keyword does not matter, that a row read
    // right after the first keyword meets the second keyword's letters and stays white, and that a
    // missing final line end still yields the row.
    const std::vector<Case> cases = {
        {"PBI without DataSection stays white", true, "\t\tData.b " + row_ones + "\r\n", 0, 0},
        {"PBI rows only after DataSection", true,
         "\t\tData.b " + row_ones + "\r\nDataSection\r\n\t\tData.b " + row_ones + "\r\n", 1, 0},
        {"keyword is case-sensitive", true, "DataSection\r\n\t\tdata.b " + row_ones + "\r\n", 0, 0},
        {"keyword needs its space", true, "DataSection\r\n\t\tData.b" + row_ones + "\r\n", 0, 0},
        {"other lines are skipped", true,
         "; x\r\nDataSection\r\n\tl:\r\n; comment\r\n\tData.b " + row_ones + "\r\n", 1, 0},
        {"value after the first keyword", true, "DataSection\r\nData.b Data.b " + row_ones + "\r\n",
         0, 0},
        {"short line: missing values white", true, "DataSection\r\nData.b 1,1,1\r\n", 0, 3},
        {"ASM row 0 from the first db line", false, "\tl:\r\n\t\tdb " + row_ones + "\r\n", 1, 0},
        {"ASM: no db, white", false, "\tl:\r\n\t\tdw " + row_ones + "\r\n", 0, 0},
        {"ASM: no final line end", false, "\t\tdb " + row_ones, 1, 0},
        {"empty file", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BwPicture p = c.pbi ? read_pbi(c.text) : read_asm(c.text);
        BwPicture expected;
        // Builds the expected picture from the case's counts; both counts at 0 means all white.
        for (int y = 0; y < c.black_rows; ++y)
            for (int x = 0; x < kPictureWidth; ++x) expected.set(x, y, true);
        for (int x = 0; x < c.short_black; ++x) expected.set(x, 0, true);
        EXPECT_EQ(p, expected);
    }
}

TEST(SourceText, AllTwentyEightRowsAndNoMore) {
    BwPicture all_black;
    all_black.black.fill(true);
    // The written text already holds all 28 rows, and each row is black.
    std::string text = write_asm(all_black, "l");
    // A 29th row line must not shift anything.
    text += "\t\tdb 0,0,0\r\n";
    // The extra db line of zeros must be ignored; had it been read as a row, some black pixels
    // would have turned white.
    EXPECT_EQ(read_asm(text), all_black);
}

}  // namespace
}  // namespace pixlane
