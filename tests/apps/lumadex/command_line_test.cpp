// The pure pieces of the command line: taking keys with the input limit, the pending echo
// counts, splitting fields, numbers, file names, SWR reading.
#include <gtest/gtest.h>

#include <set>

#include "apps/lumadex/command_fields.h"
#include "apps/lumadex/line_input.h"
#include "apps/lumadex/module_file_name.h"
#include "apps/lumadex/swr_picture.h"

namespace lumadex {
namespace {

// Builds one pass's snapshot with the given keys held down.
KeySnapshot keys(std::initializer_list<Key> down) {
    KeySnapshot s;
    for (Key k : down) s.press(k);
    return s;
}

// column is the cursor column handed to take; additions is how many addition echoes should be
// pending after the pass.
struct TakeCase {
    const char* what;
    int column;
    std::vector<Key> down;
    std::string line_after;
    LineInput::Ending ending;
    int additions;
};

class LineInputTake : public ::testing::TestWithParam<TakeCase> {};

TEST_P(LineInputTake, OnePass) {
    const TakeCase& c = GetParam();
    // The limit is checked against the column at the start of the pass: at 20 a key is dropped,
    // while at 19 both "a" and "c" are taken and reach column 21.
    LineInput input(4);
    KeySnapshot s;
    for (Key k : c.down) s.press(k);
    EXPECT_EQ(input.take(s, c.column), c.ending);
    EXPECT_EQ(input.line(), c.line_after);
    EXPECT_EQ(input.pending_additions(), c.additions);
}

// Keys held together are taken in key order, not press order: z then b gives "bz", and letters
// come before digits before the blank, so Space, 7, q, 0 gives "q07 ". A letter held with Enter is
// still added.
INSTANTIATE_TEST_SUITE_P(
    Table, LineInputTake,
    ::testing::Values(
        TakeCase{"letters in alphabetical order",
                 4,
                 {letter_key('z'), letter_key('b')},
                 "bz",
                 LineInput::Ending::None,
                 2},
        TakeCase{"letters, digits, then space",
                 4,
                 {Key::Space, digit_key('7'), letter_key('q'), digit_key('0')},
                 "q07 ",
                 LineInput::Ending::None,
                 4},
        TakeCase{
            "a key at the limit is ignored", 20, {letter_key('a')}, "", LineInput::Ending::None, 0},
        TakeCase{"two keys at column 19 are both taken",
                 19,
                 {letter_key('a'), letter_key('c')},
                 "ac",
                 LineInput::Ending::None,
                 2},
        TakeCase{"a key with Enter is part of the line",
                 4,
                 {letter_key('x'), Key::Enter},
                 "x",
                 LineInput::Ending::Enter,
                 1},
        TakeCase{"Escape", 4, {Key::Escape}, "", LineInput::Ending::Escape, 0},
        TakeCase{"Backspace on an empty line does nothing",
                 4,
                 {Key::Backspace},
                 "",
                 LineInput::Ending::None,
                 0},
        TakeCase{"arrows type nothing", 4, {Key::Left, Key::Up}, "", LineInput::Ending::None, 0}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in test names; the cast to unsigned
        // char keeps isalnum defined for negative chars.
        std::string n = info.param.what;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// After "ab" and one Backspace, the line is "a" with 2 additions and 1 deletion pending. next_echo
// hands them out one per call, all additions first, then None.
TEST(LineInput, PendingEchoesAreWorkedOffOnePerPassAdditionsFirst) {
    LineInput input(4);
    input.take(keys({letter_key('a'), letter_key('b')}), 4);
    input.take(keys({Key::Backspace}), 5);
    EXPECT_EQ(input.line(), "a");
    EXPECT_EQ(input.pending_additions(), 2);
    EXPECT_EQ(input.pending_deletions(), 1);
    EXPECT_EQ(input.next_echo(), LineInput::Echo::Addition);
    EXPECT_EQ(input.next_echo(), LineInput::Echo::Addition);
    EXPECT_EQ(input.next_echo(), LineInput::Echo::Deletion);
    EXPECT_EQ(input.next_echo(), LineInput::Echo::None);
}

// The second Backspace hits an empty line, so it adds no deletion and the count stays 1.
TEST(LineInput, BackspaceRemovesOnlyWhatIsThere) {
    LineInput input(4);
    input.take(keys({letter_key('a')}), 4);
    input.take(keys({Key::Backspace}), 5);
    input.take(keys({Key::Backspace}), 4);
    EXPECT_EQ(input.line(), "");
    EXPECT_EQ(input.pending_deletions(), 1);
}

TEST(LineInput, CapitalsAndPunctuationCannotBeTyped) {
    // Every character key gives a small letter, a digit or a blank.
    for (const auto& k : kCharacterKeys) {
        const char c = k.character;
        EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ') << c;
    }
}

// Fields are numbered from 1 and split at each single blank, so "set  5 x" has an empty second
// field. Field 0, fields past the end and the field before a leading blank are all empty.
TEST(CommandFields, SplitAtEverySingleBlank) {
    const CommandFields f("set  5 x");
    EXPECT_EQ(f.field(1), "set");
    EXPECT_EQ(f.field(2), "");
    EXPECT_EQ(f.field(3), "5");
    EXPECT_EQ(f.field(4), "x");
    EXPECT_EQ(f.field(5), "");
    EXPECT_EQ(f.field(0), "");
    EXPECT_EQ(CommandFields("").field(1), "");
    EXPECT_EQ(CommandFields(" on").field(1), "");
    EXPECT_EQ(CommandFields(" on").field(2), "on");
}

// Digits are read from the field's start and stop at the first non-digit. The value wraps to 32
// bits: 4294967296 is 2^32 and gives 0, and 4294967295 gives -1.
TEST(CommandFields, NumbersAreTheDigitsAtTheStart) {
    struct Case {
        const char* line;
        std::int32_t value;
    } cases[] = {
        {"x 255", 255},      {"x 12ab", 12},
        {"x ab12", 0},       {"x", 0},
        {"x 0007", 7},       {"x 2147483647", 2147483647},
        {"x 4294967296", 0}, {"x 4294967295", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandFields(c.line).number(2), c.value) << c.line;
}

// "TempLibrary_" plus 8 upper-case hex digits plus ".dll" makes 24 characters.
TEST(ModuleFileName, EightUpperCaseHexDigits) {
    EXPECT_EQ(module_file_name(255), "TempLibrary_000000FF.dll");
    EXPECT_EQ(module_file_name(0), "TempLibrary_00000000.dll");
    EXPECT_EQ(module_file_name(2147483647), "TempLibrary_7FFFFFFF.dll");
    EXPECT_EQ(module_file_name(0xABCDEF), "TempLibrary_00ABCDEF.dll");
}

// Fixed width and upper case make a string comparison of the 8 hex digits at offset 12 order like
// the numbers themselves, so it checks the draw is at most 0x7FFFFFFF. With seed 12345, at least
// 991 of the 1000 draws must be distinct.
TEST(ModuleFileName, DrawsStayInRangeAndDiffer) {
    ModuleFileNames names(12345);
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = names.draw();
        ASSERT_EQ(n.size(), 24u);
        EXPECT_LE(n.substr(12, 8), "7FFFFFFF");
        seen.insert(n);
    }
    EXPECT_GT(seen.size(), 990u);
}

// The picture is always 2688 bytes. Missing bytes are dark and bytes past 2688 are dropped. The
// checks agree with byte index y*96+x: lit(3,1) is byte 99, lit(4,1) is byte 100, beyond the short
// file, and lit(95,27) is byte 2687.
TEST(SwrPicture, ReadsTheFirst2688BytesAndCountsMissingOnesDark) {
    std::vector<std::uint8_t> file(100, 2);
    const SwrPicture short_pic = SwrPicture::from_file_bytes(file);
    EXPECT_TRUE(short_pic.lit(99 - 96, 1));
    EXPECT_FALSE(short_pic.lit(4, 1));
    EXPECT_EQ(short_pic.bytes().size(), 2688u);

    file.assign(5000, 0);
    file[2687] = 1;
    file[2688] = 1;
    const SwrPicture long_pic = SwrPicture::from_file_bytes(file);
    EXPECT_EQ(long_pic.bytes().size(), 2688u);
    EXPECT_TRUE(long_pic.lit(95, 27));
    EXPECT_EQ(std::count(long_pic.bytes().begin(), long_pic.bytes().end(), 1), 1);
}

}  // namespace
}  // namespace lumadex
