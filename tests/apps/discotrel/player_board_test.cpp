// The player's board output: the pixel array, the glyph layout, the upload command stream,
// the binding checks (in-process and against module libraries built for the test).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/discotrel/bound_module.h"
#include "apps/discotrel/pixel_array.h"
#include "tests/apps/discotrel/board_recorder.h"

using namespace discotrel;
using discotrel_test::RecordingModule;

namespace {

// The fake modules append their calls to the file this names; empty removes the setting.
void set_fake_log(const std::string& path) {
#ifdef _WIN32
    // An empty value passed to _putenv_s deletes the variable, so this one call both sets and
    // removes it.
    _putenv_s("DISCOTREL_FAKE_LOG", path.c_str());
#else
    // setenv with an empty string would leave the variable defined but empty, so removing it needs
    // its own call.
    if (path.empty())
        ::unsetenv("DISCOTREL_FAKE_LOG");
    else
        ::setenv("DISCOTREL_FAKE_LOG", path.c_str(), 1);
#endif
}

// Collects every line that send_pixel_array passes to its callback, in the order sent, so a test
// can compare the whole stream from ClearMatrixArray to UpdateMatrixBoard.
std::vector<std::string> upload_of(const PixelArray& p) {
    std::vector<std::string> lines;
    send_pixel_array(p, [&](const char* l) { lines.emplace_back(l); });
    return lines;
}

TEST(SendPixelArray, SendsLitCellsColumnByColumnAsOnes) {
    struct Case {
        const char* name;
        std::vector<std::array<int, 3>> cells;  // x, y, value
        std::vector<std::string> middle;        // the lines between Clear and Update
    };
    // Each case sets its cells on a fresh array and lists only the SetArrayPixel lines expected
    // between the fixed first and last commands. Any non-zero value, 5 or -1, goes out as 1. Lit
    // cells are sent by x, then by y within a column, so (0,5) comes before (0,63), which comes
    // before (3,10). Cells at x = 128 or y = 64 exist in the array but are never sent.
    const std::vector<Case> cases = {
        {"all dark", {}, {}},
        {"value 5 is sent as 1", {{7, 9, 5}}, {"SetArrayPixel\t7\t9\t1"}},
        {"negative is lit too", {{0, 0, -1}}, {"SetArrayPixel\t0\t0\t1"}},
        {"columns left to right, rows rising",
         {{12, 7, 1}, {0, 63, 1}, {0, 5, 1}, {127, 0, 1}, {3, 10, 1}, {100, 42, 1}},
         {"SetArrayPixel\t0\t5\t1", "SetArrayPixel\t0\t63\t1", "SetArrayPixel\t3\t10\t1",
          "SetArrayPixel\t12\t7\t1", "SetArrayPixel\t100\t42\t1", "SetArrayPixel\t127\t0\t1"}},
        {"spare column and row are never sent", {{128, 5, 1}, {5, 64, 1}, {128, 64, 1}}, {}},
    };
    for (const Case& c : cases) {
        PixelArray p;
        for (auto [x, y, v] : c.cells) p.set(x, y, v);
        std::vector<std::string> want = {"ClearMatrixArray"};
        want.insert(want.end(), c.middle.begin(), c.middle.end());
        want.push_back("UpdateMatrixBoard");
        EXPECT_EQ(upload_of(p), want) << c.name;
    }
}

// Filling the whole kColumns × kRows extent also reaches x = 128 and y = 64, the spare column and
// row. clear zeroes only the 128 × 64 board, so the spare cells keep their 3 while (127, 63) drops
// to 0.
TEST(PixelArray, ClearLeavesTheSpareCellsAndFillSetsExactlyTheBox) {
    PixelArray p;
    p.fill_box(0, 0, PixelArray::kColumns, PixelArray::kRows, 3);
    p.clear();
    EXPECT_EQ(p.at(128, 0), 3);
    EXPECT_EQ(p.at(0, 64), 3);
    EXPECT_EQ(p.at(127, 63), 0);
    // The box from (2, 53), 124 wide and 8 high, covers x 2..125 and y 53..60, which is 124 × 8 =
    // 992 cells; the loop checks that every lit cell lies inside it.
    p.fill_box(2, 53, 124, 8, 1);
    int lit = 0;
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 64; ++y)
            if (p.at(x, y)) {
                ++lit;
                EXPECT_TRUE(x >= 2 && x <= 125 && y >= 53 && y <= 60) << x << "," << y;
            }
    EXPECT_EQ(lit, 124 * 8);
}

// Where each glyph must land, placed straight from the glyph table.
struct Placed {
    unsigned char code;
    int x, y;
};

// Builds the reference picture without draw_glyph: row r of a glyph holds its 5 columns in bits
// 4..0, the leftmost column in bit 4, so column c tests bit 4 − c. A code with no glyph is skipped
// and leaves its cell dark.
PixelArray expected(const std::vector<Placed>& glyphs_at) {
    PixelArray p;
    for (const Placed& g : glyphs_at) {
        const glyphs::Glyph* glyph = glyphs::find_glyph(g.code);
        if (!glyph) continue;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if ((*glyph)[r] & (1 << (4 - c))) p.set(g.x + c, g.y + r, 1);
    }
    return p;
}

// Compares only lit against dark, not the stored values, over the full array including the spare
// cells; ASSERT_EQ leaves this helper at the first differing cell, so one misplaced glyph does not
// flood the log.
void expect_same(const PixelArray& got, const PixelArray& want, const std::string& name) {
    for (int x = 0; x < PixelArray::kColumns; ++x)
        for (int y = 0; y < PixelArray::kRows; ++y)
            ASSERT_EQ(got.at(x, y) != 0, want.at(x, y) != 0) << name << ": cell " << x << "," << y;
}

TEST(GlyphLayout, DrawTextPlacesEachGlyphWhereTheBoardWould) {
    struct Case {
        const char* name;
        int x, y;
        std::string text;
        std::vector<Placed> want;
    };
    // 22 letters from x = 3 in steps of 6 dots: the 21st lands at 3 + 6 × 20 = 123, and the 22nd
    // would land at 129, which is past 123, so it draws at x = 0.
    std::string twenty_two = "abcdefghijklmnopqrstuv";
    std::vector<Placed> line22;
    for (int i = 0; i < 21; ++i) line22.push_back({(unsigned char)twenty_two[i], 3 + 6 * i, 4});
    line22.push_back({'v', 0, 4});
    // Each character takes a 6-dot cell, blanks and codes without a glyph included: in "Use Drive
    // /x" the blank at index 3 leaves x = 21 empty and 'D' falls at 27. CR LF returns to the start
    // column 8 rows down, a lone LF only returns to the start column, and a lone CR only moves 8
    // rows down. Capitals, the codes 0xC4 and 0xDC among them, draw the glyph 0x20 higher.
    const std::vector<Case> cases = {
        {"capitals draw the lower-case glyphs, blanks leave a gap",
         3,
         54,
         "Use Drive /x",
         {{'u', 3, 54},
          {'s', 9, 54},
          {'e', 15, 54},
          {'d', 27, 54},
          {'r', 33, 54},
          {'i', 39, 54},
          {'v', 45, 54},
          {'e', 51, 54},
          {'/', 63, 54},
          {'x', 69, 54}}},
        {"the 22nd character lands at x = 0", 3, 4, twenty_two, line22},
        {"CR LF goes 8 rows down at the start column",
         10,
         20,
         "ab\r\ncd",
         {{'a', 10, 20}, {'b', 16, 20}, {'c', 10, 28}, {'d', 16, 28}}},
        {"a lone LF writes over the same row", 10, 20, "a\nb", {{'a', 10, 20}, {'b', 10, 20}}},
        {"a lone CR goes down at the current column",
         10,
         20,
         "a\rb",
         {{'a', 10, 20}, {'b', 16, 28}}},
        {"x past 123 draws at x = 0, y past 58 at 58", 124, 60, "1", {{'1', 0, 58}}},
        {"negative coordinates draw at 0", -5, -9, "2", {{'2', 0, 0}}},
        {"umlaut capitals lower-case through Windows-1252",
         3,
         4,
         "\xC4\xDC",
         {{0xE4, 3, 4}, {0xFC, 9, 4}}},
        {"codes without a glyph draw nothing but take their cell", 3, 4, "$&~a", {{'a', 21, 4}}},
    };
    for (const Case& c : cases) {
        PixelArray got;
        got.draw_text(c.x, c.y, c.text, 1);
        expect_same(got, expected(c.want), c.name);
    }
}

// The asterisk glyph leaves row 0 dark in all five columns and has a dot at (2, 1).
TEST(GlyphLayout, TheAsteriskIsTheBoardsWithAnEmptyTopRow) {
    PixelArray p;
    p.draw_glyph(0, 0, '*', 1);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(p.at(x, 0), 0);
    EXPECT_EQ(p.at(2, 1), 1);
}

// A y of 60 is clamped to 58, so the underscore's bottom row, 58 + 6, falls on row 64, the spare
// row. The upload is then only ClearMatrixArray and UpdateMatrixBoard.
TEST(GlyphLayout, AGlyphClampedToRow58TouchesOnlyTheSpareRowBelowTheBoard) {
    PixelArray p;
    p.draw_glyph(3, 60, '_', 7);  // the underscore is its bottom row only
    for (int x = 3; x < 8; ++x) EXPECT_EQ(p.at(x, 64), 7);
    EXPECT_EQ(upload_of(p).size(), 2u) << "row 64 must never be sent";
}

// draw_glyph writes the value only where the glyph has a dot and leaves every other cell as it
// was. Drawing 'i' with 0 over a field of 9 clears its dots and keeps 9 on its unlit dots and on
// column 5, the gap between cells.
TEST(GlyphLayout, DrawGlyphSetsOnlyLitCellsToTheValue) {
    PixelArray p;
    p.fill_box(0, 0, 6, 8, 9);
    p.draw_glyph(0, 0, 'i', 0);  // erases exactly the glyph's dots
    const glyphs::Glyph& g = *glyphs::find_glyph('i');
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(p.at(c, r), (g[r] & (1 << (4 - c))) ? 0 : 9);
    EXPECT_EQ(p.at(5, 0), 9);
}

// ---- Binding checks ----

struct BindCase {
    const char* name;
    std::string info, start;
    BindFailure want;
};

TEST(BoardBinding, CardAndStartChecks) {
    const std::string good = "Vantrel\tLCD-Matrix-Board-Program\t0\t0\t2\t0\t13516878";
    // The card id is the seventh tab field and must match exactly: a six-field answer or a
    // trailing blank fails, while extra fields after it do not. An empty init answer fails the
    // card check. The start answer passes when its first field is exactly "ready", so
    // "ready\tmore" passes and "Ready" or an empty answer fails.
    const std::vector<BindCase> cases = {
        {"the module's own answers", good, "ready", BindFailure::None},
        {"more fields after the card id", good + "\tx", "ready\tmore", BindFailure::None},
        {"six fields", "Vantrel\tLCD\t0\t0\t2\t13516878", "ready", BindFailure::CardId},
        {"other card", "Vantrel\tLED\t0\t0\t2\t0\t25B7EFD8", "ready", BindFailure::CardId},
        {"card id with a trailing blank", good + " ", "ready", BindFailure::CardId},
        {"missing init answers empty", "", "ready", BindFailure::CardId},
        {"start error", good, "error", BindFailure::Start},
        {"start missing", good, "", BindFailure::Start},
        {"start in capitals", good, "Ready", BindFailure::Start},
    };
    for (const BindCase& c : cases) {
        RecordingModule module;
        module.info = c.info;
        module.start_answer = c.start;
        BoardOutput board;
        std::vector<long> sleeps;
        const BindFailure got =
            board.bind(module, [&](std::chrono::milliseconds ms) { sleeps.push_back(ms.count()); });
        EXPECT_EQ(got, c.want) << c.name;
        // A card failure ends the binding before start is called; a start failure and a success
        // both call start at (0, 0).
        if (c.want == BindFailure::CardId) {
            EXPECT_EQ(module.calls, std::vector<std::string>{"init"}) << c.name;
        } else {
            EXPECT_EQ(module.calls, (std::vector<std::string>{"init", "start 0 0"})) << c.name;
        }
        // 752 is 128 × 64 − 124 × 60, with the 124 × 60 inner field dark; the single 500 ms entry
        // is the one wait made through the injected sleep.
        if (c.want == BindFailure::None) {
            EXPECT_EQ(sleeps, std::vector<long>{500}) << c.name;
            // The frame: 752 lit pixels, 754 calls, two pixels wide round a dark field.
            ASSERT_EQ(module.lines.size(), 754u) << c.name;
            ASSERT_EQ(module.uploads.size(), 1u);
            const auto& b = module.uploads[0];
            for (int x = 0; x < 128; ++x)
                for (int y = 0; y < 64; ++y) {
                    const bool frame = x < 2 || x > 125 || y < 2 || y > 61;
                    ASSERT_EQ(b[x][y], frame) << x << "," << y;
                }
        } else {
            // A failure leaves the board untouched: no wait and not a single command line.
            EXPECT_TRUE(sleeps.empty()) << c.name;
            EXPECT_TRUE(module.lines.empty()) << c.name;
        }
    }
}

// The "\xF6" literal is closed and "ffnen" starts a new one because a hex escape would otherwise
// take the following f characters as more hex digits.
TEST(BoardBinding, FailureTexts) {
    EXPECT_EQ(bind_failure_text(BindFailure::Load),
              "Konnte Pelmora Library nicht \xF6"
              "ffnen\r\nDatei nicht gefunden '.\\Pelmora.dll'");
    EXPECT_EQ(bind_failure_text(BindFailure::CardId),
              "Konnte Pelmora Library nicht includieren\r\nCard-ID ist nicht '13516878'");
    EXPECT_EQ(bind_failure_text(BindFailure::Start),
              "Konnte Pelmora Library nicht starten\r\nKonnte Thread nicht starten");
}

// Libraries built for the test, loaded by path exactly as the player binds by name.
TEST(BoardBinding, LibrariesBuiltForTheTest) {
    // FAKE_MODULE_DIR is a compile definition naming the folder the fake libraries were built
    // into.
    const std::string dir = std::string(FAKE_MODULE_DIR) + "/";
    struct LibCase {
        const char* file;
        BindFailure want;
        std::vector<std::string> log_starts;  // the calls the library saw, in order
    };
    // A library without the init export gives the card failure with nothing logged; one without
    // start fails at start with only init logged. For the good library only the first three logged
    // calls are compared.
    const std::vector<LibCase> cases = {
        {"fake_wrong_card.so", BindFailure::CardId, {"init"}},
        {"fake_six_fields.so", BindFailure::CardId, {"init"}},
        {"fake_no_init.so", BindFailure::CardId, {}},
        {"fake_start_error.so", BindFailure::Start, {"init", "start 0 0"}},
        {"fake_no_start.so", BindFailure::Start, {"init"}},
        {"fake_good.so", BindFailure::None, {"init", "start 0 0", "setcommand ClearMatrixArray"}},
    };
    // The process id in the file name keeps concurrent test processes from appending to the same
    // log.
    const auto log = std::filesystem::temp_directory_path() /
                     ("discotrel-fake-" + std::to_string(::getpid()) + ".log");
    // The fake libraries read the variable on every call, so setting it once before the loop
    // covers every library loaded below.
    set_fake_log(log.string());
    for (const LibCase& c : cases) {
        // The fakes open the log for appending, so each case starts with the file removed and sees
        // only its own calls.
        std::filesystem::remove(log);
        auto module = load_board_module(dir + c.file);
        ASSERT_TRUE(module) << c.file;
        BoardOutput board;
        EXPECT_EQ(board.bind(*module, [](auto) {}), c.want) << c.file;
        std::ifstream in(log);
        std::vector<std::string> seen;
        for (std::string l; std::getline(in, l);) seen.push_back(l);
        if (c.want == BindFailure::None) {
            // init, start, then the frame's upload and nothing else.
            ASSERT_EQ(seen.size(), 2u + 754u) << c.file;
            seen.resize(c.log_starts.size());
        }
        EXPECT_EQ(seen, c.log_starts) << c.file;
    }
    // Removes the setting so that no later fake-module call keeps writing to this file.
    set_fake_log("");
    std::filesystem::remove(log);
    // A path with no library behind it gives a null module rather than an exception.
    EXPECT_FALSE(load_board_module(dir + "no_such_module.dll"));
}

TEST(BoardBinding, TheBuiltModuleByItsFileName) {
    auto module = load_board_module(std::string(PELMORA_DIR) + "/Pelmora.dll");
    ASSERT_TRUE(module);
    BoardOutput board;
    EXPECT_EQ(board.bind(*module, [](auto) {}), BindFailure::None);
}

// Fields count from 1; a field past the last one and an empty field between two tabs both read as
// an empty string.
TEST(TabField, CountsFromOneAndReadsMissingFieldsAsEmpty) {
    EXPECT_EQ(tab_field("a\tb\tc", 1), "a");
    EXPECT_EQ(tab_field("a\tb\tc", 3), "c");
    EXPECT_EQ(tab_field("a\tb\tc", 4), "");
    EXPECT_EQ(tab_field("", 1), "");
    EXPECT_EQ(tab_field("a\t\tc", 2), "");
}

}  // namespace
