// Held files: how a file is taken (for writing, read-only, created, not at all), that only one
// holder writes, and that replacing keeps the old file whole until the new one is complete.
#include "platform/os/held_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

using platform::HeldFile;
using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;
namespace fs = std::filesystem;
using Access = HeldFile::Access;

// kOwnerOnly gives read and write to the owner only; kReadOnly gives read to everyone and write to
// no one.
constexpr mode_t kOwnerOnly = 0600;
constexpr mode_t kReadOnly = 0444;

// Each test gets its own scratch folder, and path() names a file inside it.
class HeldFileTest : public ::testing::Test {
  protected:
    fs::path path(const std::string& name) const { return folder_.path() / name; }
    ScratchFolder folder_{"held-file"};
};

TEST_F(HeldFileTest, HowAFileIsTaken) {
    // The superuser may write where the permissions say no.
    const bool permissions_bind = ::geteuid() != 0;
    struct Case {
        const char* name;
        const char* file;  // in the scratch folder
        std::function<void(const fs::path&)> prepare;
        Access access;
        std::string contents;
        bool exists_after;
    };
    // Each case uses its own file name, so a file left by one case cannot change the outcome of
    // the next.
    const std::vector<Case> cases = {
        {"missing: created empty", "missing", [](const fs::path&) {}, Access::Created, "", true},
        {"present: opened for writing", "present",
         [](const fs::path& p) { write_file(p, "a=1\n"); }, Access::ReadWrite, "a=1\n", true},
        {"not writable: read only", "not-writable",
         [](const fs::path& p) {
             write_file(p, "b=2\n");
             fs::permissions(p, static_cast<fs::perms>(kReadOnly));
         },
         permissions_bind ? Access::ReadOnly : Access::ReadWrite, "b=2\n", true},
        {"a folder under its name: not open", "folder",
         [](const fs::path& p) { fs::create_directory(p); }, Access::NotOpen, "", true},
        {"in a missing folder: not open", "no-folder/settings", [](const fs::path&) {},
         Access::NotOpen, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = path(c.file);
        c.prepare(file);
        const HeldFile held = HeldFile::take(file.string());
        EXPECT_EQ(held.access(), c.access);
        EXPECT_EQ(held.contents(), c.contents);
        // A held file is writable exactly when it was opened for writing or newly created.
        EXPECT_EQ(held.writable(), c.access == Access::ReadWrite || c.access == Access::Created);
        EXPECT_EQ(fs::exists(file), c.exists_after);
    }
}

// A second take on a path that is already held still reads its contents but gets only ReadOnly,
// and its replace fails without touching the file.
TEST_F(HeldFileTest, OnlyOneHolderWrites) {
    write_file(path("settings"), "first\n");
    HeldFile first = HeldFile::take(path("settings").string());
    ASSERT_EQ(first.access(), Access::ReadWrite);

    HeldFile second = HeldFile::take(path("settings").string());
    EXPECT_EQ(second.access(), Access::ReadOnly);
    EXPECT_EQ(second.contents(), "first\n");
    EXPECT_FALSE(second.replace("second\n"));
    EXPECT_EQ(read_file(path("settings")), "first\n");

    // Still held after a replacement: the new file is locked as well.
    ASSERT_TRUE(first.replace("again\n"));
    // The temporary HeldFile is destroyed at the end of this statement. It only checks that the
    // lock now sits on the file that replaced the old one.
    EXPECT_EQ(HeldFile::take(path("settings").string()).access(), Access::ReadOnly);

    // Released, the file may be taken for writing again, and the old holder writes no more.
    first.release();
    // After release, the old holder reports NotOpen and refuses to write, and a new take gets
    // ReadWrite and sees the last replacement.
    EXPECT_EQ(first.access(), Access::NotOpen);
    EXPECT_FALSE(first.replace("late\n"));
    HeldFile third = HeldFile::take(path("settings").string());
    EXPECT_EQ(third.access(), Access::ReadWrite);
    EXPECT_EQ(third.contents(), "again\n");
}

TEST_F(HeldFileTest, ReplacingKeepsThePermissionsAndLeavesNothingBeside) {
    write_file(path("settings"), "old\n");
    fs::permissions(path("settings"), static_cast<fs::perms>(kOwnerOnly));
    HeldFile held = HeldFile::take(path("settings").string());
    ASSERT_TRUE(held.writable());

    ASSERT_TRUE(held.replace("new\n"));
    EXPECT_EQ(held.contents(), "new\n");
    EXPECT_EQ(read_file(path("settings")), "new\n");
    // Masking with perms::all compares only the permission bits, which must still be 0600 after
    // the file was replaced.
    EXPECT_EQ(fs::status(path("settings")).permissions() & fs::perms::all,
              static_cast<fs::perms>(kOwnerOnly));
    // A listing holding only "settings" shows that replacing leaves no temporary file beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings"});
}

TEST_F(HeldFileTest, MovingHandsTheHoldOn) {
    HeldFile first = HeldFile::take(path("settings").string());
    ASSERT_EQ(first.access(), Access::Created);
    // The hold moves with the object: the moved-from file is NotOpen and cannot write, while the
    // new owner keeps Created access and the lock, so another take gets only ReadOnly.
    HeldFile moved = std::move(first);
    EXPECT_EQ(first.access(),
              Access::NotOpen);  // NOLINT(bugprone-use-after-move): moved from, it holds nothing
    EXPECT_FALSE(first.replace("from the old one\n"));
    EXPECT_EQ(moved.access(), Access::Created);
    EXPECT_TRUE(moved.replace("from the new one\n"));
    EXPECT_EQ(read_file(path("settings")), "from the new one\n");
    EXPECT_EQ(HeldFile::take(path("settings").string()).access(), Access::ReadOnly);
}

}  // namespace
