// Files built into a program by vantrel_embed_files(): the table names them in the order given,
// with every byte in place, and an entry without a file is empty. Built for Linux and for
// Windows (run under Wine), whose assemblers differ.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/shared/embedded/embedded_test_files.h"

namespace {

constexpr std::size_t kByteValues = 256;
constexpr std::string_view kGreeting = "Built in byte for byte.\n";

TEST(EmbeddedFiles, TheTableHoldsTheFilesInTheOrderGiven) {
    const auto files = embedded_test::test_files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "every_byte.bin");
    EXPECT_EQ(files[1].name, "greeting.txt");
    EXPECT_EQ(files[2].name, "absent");
}

TEST(EmbeddedFiles, EveryByteIsInPlace) {
    const embedded::File* file = embedded::find_file(embedded_test::test_files(), "every_byte.bin");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->size, kByteValues);
    for (std::size_t i = 0; i < kByteValues; ++i) EXPECT_EQ(file->bytes()[i], i) << i;

    const embedded::File* text = embedded::find_file(embedded_test::test_files(), "greeting.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->bytes().begin(), text->bytes().end()), kGreeting);
}

TEST(EmbeddedFiles, AnEntryWithoutAFileIsEmptyAndAnUnknownNameIsNone) {
    const embedded::File* absent = embedded::find_file(embedded_test::test_files(), "absent");
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(absent->size, 0u);
    EXPECT_TRUE(absent->bytes().empty());
    EXPECT_EQ(embedded::find_file(embedded_test::test_files(), "missing.bin"), nullptr);
}

}  // namespace
