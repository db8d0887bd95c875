// scripts/check-format on small planted trees and on this checkout itself: a tracked source
// that clang-format would change fails the check with the file named; a tree in order passes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/support/started_child.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Runs the check on `root` with its standard error joined to the output.
test_support::FinishedRun check(const fs::path& root) {
    return test_support::run_to_end({CHECK_FORMAT, root.string()}, 120s);
}

const char kFormatted[] = "int answer() {\n    return 42;\n}\n";
const char kBadlyFormatted[] = "int  answer( ){return 42;}\n";

TEST(CheckFormat, ThisCheckoutIsClean) {
    const auto result = check(SOURCE_DIR);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

TEST(CheckFormat, PlantedTreesPassOrFailByTheirTrackedSources) {
    struct Case {
        const char* what;
        bool git;          // a git checkout (only tracked files count) or a plain tree
        const char* file;  // planted beside a well formatted lib/good.cpp
        const char* text;
        bool tracked;  // added to git (with git only)
        int status;
        const char* named;  // a part of the report, "" for a clean pass
    };
    const Case cases[] = {
        {"a checkout in order", true, "src/more.h", "#pragma once\n", true, 0, ""},
        {"a badly formatted source", true, "src/bad.cpp", kBadlyFormatted, true, 1,
         "src/bad.cpp:1:"},
        {"a badly formatted header", true, "src/bad.h", kBadlyFormatted, true, 1, "src/bad.h:1:"},
        {"an untracked file is not the checkout's", true, "src/scratch.cpp", kBadlyFormatted, false,
         0, ""},
        {"a plain tree is checked file by file", false, "src/bad.cpp", kBadlyFormatted, false, 1,
         "src/bad.cpp:1:"},
        {"a plain tree's build folder is left out", false, "build/gen.cpp", kBadlyFormatted, false,
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ScratchFolder root("check-format");
        fs::copy_file(fs::path(SOURCE_DIR) / ".clang-format", root.path() / ".clang-format");
        fs::create_directories(root.path() / "lib");
        test_support::write_file(root.path() / "lib/good.cpp", kFormatted);
        fs::create_directories((root.path() / c.file).parent_path());
        test_support::write_file(root.path() / c.file, c.text);
        if (c.git) {
            std::string add = "cd " + quoted(root.path()) +
                              " && git init -q && git add .clang-format lib/good.cpp";
            if (c.tracked) add += std::string(" ") + c.file;
            ASSERT_EQ(test_support::run_to_end({"/bin/sh", "-c", add}, 60s).status, 0);
        }

        const auto result = check(root.path());
        EXPECT_EQ(result.status, c.status) << result.output;
        EXPECT_NE(result.output.find(c.named), std::string::npos) << result.output;
        if (c.status != 0) {
            EXPECT_NE(result.output.find("check-format: badly formatted sources"),
                      std::string::npos)
                << result.output;
        }
    }
}

}  // namespace
