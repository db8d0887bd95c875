// A module command line: its TAB-separated fields and how a number field is read.
#include "modules/frame/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Leading spaces are skipped but a TAB is not. "$" means hex and "%" binary, with the sign before
// them. Reading stops at the first non-digit ("%102" gives 2). No digits gives 0, and overflow
// wraps to 32 bits ("4294967297" gives 1).
TEST(NumberField, ReadsSignBasesAndStopsAtTheFirstOtherCharacter) {
    const struct {
        const char* field;
        std::int32_t value;
    } cases[] = {
        {"17", 17},
        {"17 ", 17},
        {"  42", 42},
        {"-5", -5},
        {"+7x", 7},
        {"$10", 16},
        {"$ff", 255},
        {"$FF", 255},
        {"-$10", -16},
        {"%11", 3},
        {"%102", 2},
        {"", 0},
        {"abc", 0},
        {"$", 0},
        {"-", 0},
        {"12$3", 12},
        {"$1g", 1},
        {"4294967297", 1},
        {"2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"\t1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(vantrel::parse_number(c.field), c.value) << c.field;
}

// The name is field 1, so field 2 holds "3"; fields past the end read as "" and are not lit.
TEST(CommandLineFields, MissingFieldsAreEmpty) {
    vantrel::CommandLine line("SetMatrixPixel\t3");
    EXPECT_EQ(line.name(), "SetMatrixPixel");
    EXPECT_EQ(line.number(2), 3);
    EXPECT_EQ(line.field(3), "");
    EXPECT_EQ(line.field(9), "");
    EXPECT_FALSE(line.lit(4));
}

}  // namespace
