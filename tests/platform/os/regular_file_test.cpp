// Plain files read and replaced whole: the size cap, the reason a read fails, and everything
// that is no plain file refused without waiting.
#include "platform/os/regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs a test in a fresh folder of its own.
class RegularFile : public ::testing::Test {
  protected:
    // SetUp moves the working directory into the test's own scratch folder, so every relative name
    // such as "./big" or "pipe" is created there; TearDown moves back before the folder is torn
    // down.
    void SetUp() override {
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(old_); }
    test_support::ScratchFolder folder_{"regular_file_test"};
    // A reference to the folder's path: it must stay declared after folder_, or it would bind to a
    // folder not yet constructed.
    const fs::path& dir_ = folder_.path();
    fs::path old_;
};

// With KeepFirst a 100000-byte file under a 2688-byte cap still reads as a success and yields
// exactly its first 2688 bytes. An empty file also succeeds and yields no bytes.
TEST_F(RegularFile, KeepingTheFirstBytesReadsAtMostWhatIsAskedFor) {
    std::vector<std::uint8_t> big(100000, 7);
    ASSERT_TRUE(platform::replace_regular_file("./big", big));
    auto got = platform::read_regular_file("./big", 2688, platform::OverCap::KeepFirst);
    ASSERT_TRUE(got);
    EXPECT_EQ(got.bytes, std::vector<std::uint8_t>(2688, 7));
    ASSERT_TRUE(platform::replace_regular_file("./empty", {}));
    got = platform::read_regular_file("./empty", 2688, platform::OverCap::KeepFirst);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got.bytes.empty());
}

// Every kind of name a caller may be handed, with the cap at 100 bytes.
TEST_F(RegularFile, AWholeReadGivesTheBytesOrSaysWhyNot) {
    using platform::ReadStatus;
    // Byte i holds i*3 wrapped to 8 bits (i = 90 gives 270, so 14). The file is exactly the
    // 100-byte cap; longer is 101 bytes, one over it.
    std::vector<std::uint8_t> hundred(100);
    for (std::size_t i = 0; i < hundred.size(); ++i) hundred[i] = static_cast<std::uint8_t>(i * 3);
    std::vector<std::uint8_t> longer = hundred;
    longer.push_back(1);
    ASSERT_TRUE(platform::replace_regular_file("./some", {1, 2, 3}));
    ASSERT_TRUE(platform::replace_regular_file("./empty", {}));
    ASSERT_TRUE(platform::replace_regular_file("./at_cap", hundred));
    ASSERT_TRUE(platform::replace_regular_file("./over_cap", longer));
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    fs::create_directory("folder");
    // Binding the socket to a relative name creates a socket file named "socket" in the current
    // folder. It is never listened on and is closed at the end of the test.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "socket");
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* path;
        ReadStatus status;
        std::vector<std::uint8_t> bytes;
    };
    // "./some/below" treats a plain file as a folder and is expected to report NotFound.
    // "/dev/null" is a device and is refused like the pipe and the socket.
    const Case cases[] = {
        {"./some", ReadStatus::Read, {1, 2, 3}},   {"./empty", ReadStatus::Read, {}},
        {"./at_cap", ReadStatus::Read, hundred},   {"./over_cap", ReadStatus::TooLarge, {}},
        {"./pipe", ReadStatus::NotRegular, {}},  // no writer: opening to read would wait
        {"./folder", ReadStatus::Folder, {}},      {"./socket", ReadStatus::NotRegular, {}},
        {"./missing", ReadStatus::NotFound, {}},   {"./some/below", ReadStatus::NotFound, {}},
        {"/dev/null", ReadStatus::NotRegular, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Only a cap is passed here. The 101-byte file is then expected to come back as TooLarge
        // with no bytes, unlike the KeepFirst read above.
        const platform::FileContents got = platform::read_regular_file(c.path, 100);
        EXPECT_EQ(got.status, c.status);
        // A result converts to true exactly when its status is Read.
        EXPECT_EQ(static_cast<bool>(got), c.status == ReadStatus::Read);
        EXPECT_EQ(got.bytes, c.bytes);
    }
    ::close(listener);
}

// Files under /proc state a size of 0 and still have contents: they are read to their end.
TEST_F(RegularFile, AFileThatStatesNoSizeIsReadToItsEnd) {
    // The cap of 1 << 20 (1048576 bytes) is far above what this file holds, so the read must reach
    // its real end.
    const platform::FileContents got = platform::read_regular_file("/proc/self/status", 1 << 20);
    ASSERT_TRUE(got);
    const std::string text(got.bytes.begin(), got.bytes.end());
    // rfind with position 0 tests for a prefix: the text must begin with "Name:".
    EXPECT_EQ(text.rfind("Name:", 0), 0u) << text;
    EXPECT_NE(text.find("\nPid:"), std::string::npos);
    // and its cap holds although the size stated nothing
    EXPECT_EQ(platform::read_regular_file("/proc/self/status", 10).status,
              platform::ReadStatus::TooLarge);
}

// "./" is the current folder itself. Both reading and replacing must fail on it, on a folder and
// on a pipe without a writer.
TEST_F(RegularFile, FoldersPipesAndMissingFilesCannotBeOpened) {
    fs::create_directory("folder");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    for (const char* path : {"./folder", "./pipe", "./missing", "./"})
        EXPECT_FALSE(platform::read_regular_file(path, 2688, platform::OverCap::KeepFirst)) << path;
    for (const char* path : {"./folder", "./pipe", "./"})
        EXPECT_FALSE(platform::replace_regular_file(path, {1, 2, 3})) << path;
    // A failed replace must leave the folder in place.
    EXPECT_TRUE(fs::is_directory("folder"));
}

TEST_F(RegularFile, ReplacingShortensALongerFile) {
    ASSERT_TRUE(platform::replace_regular_file("./p", std::vector<std::uint8_t>(5000, 1)));
    ASSERT_TRUE(platform::replace_regular_file("./p", std::vector<std::uint8_t>(2688, 0)));
    // The second, shorter write must leave exactly 2688 bytes, not the 5000 written before, so
    // replacing does not keep a longer tail.
    EXPECT_EQ(fs::file_size("p"), 2688u);
}

TEST_F(RegularFile, AFileWithoutReadPermissionCannotBeOpened) {
    ASSERT_TRUE(platform::replace_regular_file("./geheim", {1, 2, 3}));
    fs::permissions("geheim", fs::perms::none);
    // The folder keeps search permission for others, so a child switched to another user can still
    // reach the file; only the file itself is unreadable.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec);
    // The check runs in a forked child so it can change its user. Its exit code carries the
    // result: 0 for NoPermission, 1 for any other status, 3 when dropping root failed.
    const pid_t child = fork();
    if (child == 0) {
        // Root ignores file permissions, so a root child first switches to group and user 65534.
        // The group goes first, because once the user is no longer root setgid would fail.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const platform::FileContents got = platform::read_regular_file("./geheim", 2688);
        _exit(got.status == platform::ReadStatus::NoPermission ? 0 : 1);
    }
    int status = -1;
    // The parent requires a normal exit with code 0 from the child.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
