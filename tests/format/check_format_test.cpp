// scripts/check-format on small planted trees and on this checkout itself: a tracked source
// that clang-format would change fails the check with the file named; a tree in order passes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/child_process.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string output;
};

// Runs `script` in a shell with standard error joined to the output; the shell adds the
// exit status as a last line, so no wait on the child is needed.
Result run_shell(const std::string& script) {
    auto child = platform::ChildProcess::start_piped(
        {"/bin/bash", {"-c", script + " 2>&1; echo \"exit=$?\""}, ""});
    Result result;
    if (!child) return result;
    char buffer[4096];
    long n = 0;
    while ((n = child->read_some(buffer, sizeof buffer, 120s)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    const auto at = result.output.rfind("exit=");
    if (at == std::string::npos) return result;
    result.status = std::stoi(result.output.substr(at + 5));
    result.output.resize(at);
    return result;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

Result check(const fs::path& root) {
    return run_shell("exec " + quoted(CHECK_FORMAT) + " " + quoted(root));
}

const char kFormatted[] = "int answer() { return 42; }\n";
const char kBadlyFormatted[] = "int  answer( ){return 42;}\n";

TEST(CheckFormat, ThisCheckoutIsClean) {
    const Result result = check(SOURCE_DIR);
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
            ASSERT_EQ(run_shell(add).status, 0);
        }

        const Result result = check(root.path());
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
