// The Windows-1252 tables: case, comparison, and the way to and from UTF-8.
#include "shared/text/cp1252.h"

#include <gtest/gtest.h>

#include <string>

// Bytes 0xC0 to 0xDE gain 0x20, except 0xD7, which stays as it is. The pairs 0x8A, 0x8C and 0x8E
// move up by 0x10, and 0x9F maps to 0xFF. Every other byte, already-lower ones included, is
// returned unchanged.
TEST(Cp1252, LowerCaseMapping) {
    const struct {
        unsigned char from, to;
    } cases[] = {{'A', 'a'},   {'Z', 'z'},   {'a', 'a'},   {'@', '@'},   {'[', '['},
                 {0xC4, 0xE4}, {0xD6, 0xF6}, {0xDC, 0xFC}, {0xC0, 0xE0}, {0xDE, 0xFE},
                 {0xD7, 0xD7}, {0xDF, 0xDF}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E},
                 {0x9F, 0xFF}, {0x80, 0x80}, {0xE4, 0xE4}, {'1', '1'}};
    for (const auto& c : cases) EXPECT_EQ(text::cp1252_lower(c.from), c.to) << int(c.from);
}

TEST(Cp1252, ConvertsToAndFromUtf8) {
    EXPECT_EQ(text::cp1252_to_utf8("Ung\xFCltiger Befehl \x80"), "Ungültiger Befehl €");
    EXPECT_EQ(text::utf8_to_cp1252("Ungültiger Befehl €"), "Ung\xFCltiger Befehl \x80");
    EXPECT_EQ(text::utf8_to_cp1252("\xE2\x98\x83 ok"), "? ok");  // no snowman in 1252
    EXPECT_EQ(text::utf8_to_cp1252("\xC3"), "?");                // cut short
    // Bytes 0x80 to 0x9F that come out as the replacement character U+FFFD have no character to
    // return to, so they are left out. Every other byte from 1 up must survive the round trip.
    std::string all;
    for (int c = 1; c < 256; ++c)
        if (c < 0x80 || c >= 0xA0 ||
            text::cp1252_to_utf8(std::string(1, char(c))) != "\xEF\xBF\xBD")
            all += static_cast<char>(c);
    EXPECT_EQ(text::utf8_to_cp1252(text::cp1252_to_utf8(all)), all);
}

// Comparison goes through the same lower-case mapping, so 0xD7 and 0xF7 differ: 0xD7 keeps its
// value rather than gaining 0x20. Strings of different length are never equal.
TEST(Cp1252, EqualIgnoringCase) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {{"Editor", "eDITOR", true},
                 {"\xC4rger", "\xE4RGER", true},
                 {"ab", "abc", false},
                 {"a", "b", false},
                 {"", "", true},
                 {"\xD7", "\xF7", false}};
    for (const auto& c : cases)
        EXPECT_EQ(text::cp1252_equal_ignoring_case(c.a, c.b), c.equal) << c.a << " " << c.b;
}
