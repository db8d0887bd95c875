// Shared libraries loaded as the hosts load the board modules: a real built library by path and
// by name, its exports by name, and the libraries that cannot be loaded.
#include "platform/os/shared_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

using platform::LibraryError;
using platform::SharedLibrary;
namespace fs = std::filesystem;

// What the sample library's one export answers.
constexpr int kSampleAnswer = 42;

TEST(SharedLibrary, LoadsByPathAndFindsItsOwnExports) {
    const SharedLibrary library(SAMPLE_LIBRARY_PATH);
    EXPECT_EQ(library.path(), SAMPLE_LIBRARY_PATH);
    const auto answer = library.function<int (*)()>("sample_answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), kSampleAnswer);
    // Missing, and present only in the libraries it depends on (libc).
    for (const char* name : {"no_such_export", "pause", "malloc", "sample_answer "})
        EXPECT_EQ(library.symbol(name), nullptr) << name;
}

// A bare name is looked for in the program's own folder first, where the family's files are.
TEST(SharedLibrary, BareNameIsFoundBesideTheProgram) {
    const std::string name = fs::path(SAMPLE_LIBRARY_PATH).filename().string();
    const std::string folder = platform::program_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(fs::canonical(folder), fs::canonical(fs::path(SAMPLE_LIBRARY_PATH).parent_path()));

    EXPECT_EQ(platform::family_file(name), folder + name);
    EXPECT_EQ(platform::family_file("no such file"), "");
    const SharedLibrary library(name);
    EXPECT_EQ(library.path(), folder + name);
    EXPECT_NE(library.symbol("sample_answer"), nullptr);
}

TEST(SharedLibrary, LibrariesThatDoNotLoadSayWhich) {
    test_support::ScratchFolder folder("shared-library");
    const fs::path text = folder.path() / "text.so";
    test_support::write_file(text, "not a library\n");
    const std::vector<std::string> names = {
        (folder.path() / "missing.so").string(),
        text.string(),
        folder.path().string(),
        "no-such-library-anywhere.so",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        try {
            const SharedLibrary library(name);
            ADD_FAILURE() << "loaded";
        } catch (const LibraryError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("cannot load " + name + ": ", 0), 0u) << message;
            EXPECT_GT(message.size(), ("cannot load " + name + ": ").size()) << "no reason given";
        }
    }
}

}  // namespace
