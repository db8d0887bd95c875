// Plain files read and replaced whole: the size cap, and everything that is no plain file
// refused without waiting.
#include "platform/os/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs a test in a fresh folder of its own.
class RegularFile : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(old_); }
    test_support::ScratchFolder folder_{"regular_file_test"};
    const fs::path& dir_ = folder_.path();
    fs::path old_;
};

TEST_F(RegularFile, ReadsAtMostWhatIsAskedFor) {
    std::vector<std::uint8_t> big(100000, 7);
    ASSERT_TRUE(platform::replace_regular_file("./big", big));
    auto got = platform::read_regular_file("./big", 2688);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), 2688u);
    ASSERT_TRUE(platform::replace_regular_file("./empty", {}));
    got = platform::read_regular_file("./empty", 2688);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty());
}

TEST_F(RegularFile, FoldersPipesAndMissingFilesCannotBeOpened) {
    fs::create_directory("folder");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    for (const char* path : {"./folder", "./pipe", "./missing", "./"})
        EXPECT_FALSE(platform::read_regular_file(path, 2688)) << path;
    for (const char* path : {"./folder", "./pipe", "./"})
        EXPECT_FALSE(platform::replace_regular_file(path, {1, 2, 3})) << path;
    EXPECT_TRUE(fs::is_directory("folder"));
}

TEST_F(RegularFile, ReplacingShortensALongerFile) {
    ASSERT_TRUE(platform::replace_regular_file("./p", std::vector<std::uint8_t>(5000, 1)));
    ASSERT_TRUE(platform::replace_regular_file("./p", std::vector<std::uint8_t>(2688, 0)));
    EXPECT_EQ(fs::file_size("p"), 2688u);
}

TEST_F(RegularFile, AFileWithoutReadPermissionCannotBeOpened) {
    ASSERT_TRUE(platform::replace_regular_file("./geheim", {1, 2, 3}));
    fs::permissions("geheim", fs::perms::none);
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        _exit(platform::read_regular_file("./geheim", 2688) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
