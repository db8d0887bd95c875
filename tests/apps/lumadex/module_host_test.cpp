// The console's private module files: written with owner-only rights, loaded, never put
// over a file or link of the same name, removed afterwards.
#include "apps/lumadex/ui/module_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "apps/lumadex/module_file_name.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs a test in a fresh folder of its own, as the console runs in its current folder.
class InFreshFolder : public ::testing::Test {
  protected:
    // Remembers the folder the test runner started in before switching into the scratch folder, so
    // TearDown can switch back. The host writes its files under bare names, so they land in dir_,
    // where names_here can see them.
    void SetUp() override {
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(old_); }
    // Reads the file whole, as raw bytes, through a pair of stream iterators. A file that cannot
    // be opened gives an empty vector.
    static std::vector<unsigned char> file_bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Lists only the direct entries of the scratch folder, by file name. They are sorted so the
    // comparison with a fixed vector does not depend on the order the directory happens to return.
    std::vector<std::string> names_here() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    // folder_ must stay declared before dir_: members are initialised in declaration order, and
    // dir_ binds to the path that folder_ holds.
    test_support::ScratchFolder folder_{"lumadex_test"};
    const fs::path& dir_ = folder_.path();
    fs::path old_;
};

// Reads the library image named by the build definition PELMORA_DLL, byte for byte. The first test
// asserts that it is larger than 1000 bytes before relying on it.
std::vector<unsigned char> pelmora_image() {
    std::ifstream in(PELMORA_DLL, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using ModuleHostTest = InFreshFolder;

// The first drawn name is offered as the preferred name, and the lambda draws further names only
// if that one is taken. Afterwards the file must hold exactly the image, and unload_and_delete
// must leave the folder empty.
TEST_F(ModuleHostTest, WritesAPrivateCopyAndLoadsIt) {
    const auto image = pelmora_image();
    ASSERT_GT(image.size(), 1000u);
    lumadex::ModuleHost host;
    lumadex::ModuleFileNames names;
    const std::string name = names.draw();
    ASSERT_TRUE(host.install(
        0, name, [&] { return names.draw(); }, image.data(), image.size()));
    EXPECT_EQ(host.file_name(0), name);
    EXPECT_EQ(file_bytes(name), image);
    // Masking with perms::all keeps only the read, write and execute bits. Comparing with
    // owner_all then requires full rights for the owner and none at all for group and others.
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all, fs::perms::owner_all);
    host.init(0);
    host.command(0, "EnablePelmoraLight");
    host.unload_and_delete();
    EXPECT_TRUE(names_here().empty());
}

// The preferred name is taken by a regular file, and the first redraw by a link whose target does
// not exist. The host must pass over both and settle on the second draw. next counts how many
// draws the host has asked for.
TEST_F(ModuleHostTest, NeverTouchesAFileOrLinkThatHasTheName) {
    const auto image = pelmora_image();
    // Somebody else's file and a link that points elsewhere, under the names drawn first.
    { std::ofstream("TempLibrary_00000001.dll") << "theirs"; }
    fs::create_symlink("target_of_link", "TempLibrary_00000002.dll");
    lumadex::ModuleHost host;
    std::vector<std::string> draws = {"TempLibrary_00000002.dll", "TempLibrary_00000003.dll"};
    size_t next = 0;
    ASSERT_TRUE(host.install(
        0, "TempLibrary_00000001.dll", [&] { return draws[next++]; }, image.data(), image.size()));
    EXPECT_EQ(host.file_name(0), "TempLibrary_00000003.dll");
    // The foreign file still holds its six bytes, so writing never opened it for truncation.
    EXPECT_EQ(file_bytes("TempLibrary_00000001.dll"),
              (std::vector<unsigned char>{'t', 'h', 'e', 'i', 'r', 's'}));
    // The link's target was never created, so the host did not write through the link.
    EXPECT_FALSE(fs::exists("target_of_link"));
    host.unload_and_delete();
    // Only the two foreign entries remain, so the cleanup removed nothing but the file the host
    // wrote itself.
    EXPECT_EQ(names_here(),
              (std::vector<std::string>{"TempLibrary_00000001.dll", "TempLibrary_00000002.dll"}));
}

// 4096 bytes of 0x5A cannot load as a library, so install reports false. The written file still
// stays on disk until unload_and_delete removes it.
TEST_F(ModuleHostTest, AFileThatIsNoLibraryFailsAndIsDeletedAfterwards) {
    const std::vector<unsigned char> junk(4096, 0x5A);
    lumadex::ModuleHost host;
    EXPECT_FALSE(host.install(
        1, "TempLibrary_0000ABCD.dll", [] { return std::string(); }, junk.data(), junk.size()));
    EXPECT_TRUE(fs::exists("TempLibrary_0000ABCD.dll"));
    // Slot 1 has no loaded module after the failed install, so the command has nothing to reach.
    host.command(1, "SetLEDState\t0\t1");  // nothing loaded: nothing happens
    host.unload_and_delete();
    EXPECT_TRUE(names_here().empty());
}

TEST_F(ModuleHostTest, AFolderWithoutWritePermissionFailsWithoutAFile) {
    fs::create_directory("locked");
    // The scratch folder gets others_exec so that the child, once it is not the owner, can still
    // pass through it into "locked". "locked" gets read and execute rights but no write right for
    // anyone.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const auto image = pelmora_image();
    // In a child process, which root leaves for an ordinary user: root may write anywhere.
    const pid_t child = fork();
    if (child == 0) {
        // If the child runs as root, it switches its group before its user. Once the user id is no
        // longer root, the process could not change its group any more. Exit code 3 marks a
        // failure to switch.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (chdir("locked") != 0) _exit(4);
        lumadex::ModuleHost host;
        const bool installed = host.install(
            0, "TempLibrary_00000010.dll", [] { return std::string("x"); }, image.data(),
            image.size());
        host.unload_and_delete();
        // _exit skips the test framework's exit handlers in the child. Status 1 tells the parent
        // that the install wrongly succeeded, and 0 that it failed as expected.
        _exit(installed ? 1 : 0);
    }
    int status = -1;
    // The parent reaps the child and needs a normal exit with status 0. "locked" must still be
    // empty, so the failed install left no partial file behind.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: installed, 3/4: could not set up the child";
    EXPECT_TRUE(fs::is_empty("locked"));
}

// Ends the process from one thread while another keeps calling into the module: the call in
// progress finishes, no library goes away under it, and the files are deleted.
TEST_F(ModuleHostTest, EndingWaitsForTheCallInProgress) {
    const auto image = pelmora_image();
    const pid_t child = fork();
    if (child == 0) {
        // The host is static, so it is not torn down with this block and stays in place for the
        // detached thread that is still calling it when end_process runs.
        static lumadex::ModuleHost host;
        lumadex::ModuleFileNames names;
        if (!host.install(
                0, names.draw(), [&] { return names.draw(); }, image.data(), image.size()))
            _exit(3);
        host.init(0);
        host.start(0, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::atomic<int> calls{0};
        std::thread([&] {
            for (;;) {
                host.command(0, "DrawMatrixBox\t0\t0\t128\t64\t1");
                ++calls;
            }
        }).detach();
        while (calls < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        host.end_process(7);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An ending by signal would show that the library went away under the running call, and
    // WTERMSIG names that signal. Exit code 7 must come from end_process, and the folder must be
    // empty afterwards.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_TRUE(names_here().empty());
}

}  // namespace
