// Pelmora.dll loaded by path and bound export by export, as a host does.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "modules/api/module_binding.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_child_process.h"

namespace {

using vantrel::ModuleBinding;

std::string call0(vantrel_status_fn fn) {
    return ModuleBinding::call(fn);
}

void wait_ready(ModuleBinding& m) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (call0(m.ready) != "yes" && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(call0(m.ready), "yes");
}

const char kStopped[] = "LCD-Matrix-Board-Modull is stoped ...";
const char kRunning[] = "LCD-Matrix-Board-Modull is runing ...";
const char kPaused[] = "LCD-Matrix-Board-Modull is paused ...";
const char kClosed[] = "LCD-Matrix-Board-Modull is closed ...";

}  // namespace

TEST(PelmoraLibrary, ExportsExactlyTheBoardInterface) {
    ModuleBinding m(PELMORA_PATH);
#define EXPECT_BOUND(name, params, args) EXPECT_NE(m.name, nullptr) << #name;
    VANTREL_MODULE_EXPORTS(EXPECT_BOUND)
#undef EXPECT_BOUND
    for (const char* hidden :
         {"vantrel_export_init", "_ZN7vantrel11this_moduleEv", "main", "parse_number"})
        EXPECT_EQ(m.library().symbol(hidden), nullptr) << hidden;
}

TEST(PelmoraLibrary, AnswersBeforeStart) {
    ModuleBinding m(PELMORA_PATH);
    EXPECT_EQ(call0(m.status), kStopped);
    for (auto fn : {m.pause, m.resume, m.ready, m.progress, m.thread, m.window, m.move, m.size})
        EXPECT_EQ(call0(fn), "error");
    EXPECT_EQ(ModuleBinding::call(m.priority, 0), "error");
    EXPECT_EQ(ModuleBinding::call(m.remove, 1, 2), "error");
    EXPECT_EQ(ModuleBinding::call(m.resize, 1, 2), "error");
    EXPECT_EQ(call0(m.stop), kClosed);
    EXPECT_EQ(call0(m.getmessage), "");
    const std::string info_line = "Vantrel\tLCD-Matrix-Board-Program\t0\t0\t2\t0\t13516878";
    EXPECT_EQ(call0(m.init), info_line);
    EXPECT_EQ(call0(m.init), info_line);
    EXPECT_EQ(call0(m.info),
              "LCD-Matrix-Board-Modull v0.0.2.0 for Vantrel Emulator \n\rCreated by Qadrilon "
              "Tamsel");
    const std::string memory = call0(m.readmemory);
    EXPECT_NE(memory, "0");
    EXPECT_NE(call0(m.readregister), "0");
    EXPECT_EQ(ModuleBinding::call(m.writememory, 5), "");
    EXPECT_EQ(ModuleBinding::call(m.writeregister, -5), "");
    EXPECT_EQ(call0(m.readmemory), memory);
    // The blocks are zero-filled and really the module's.
    const auto* block = reinterpret_cast<const unsigned char*>(std::stoull(memory));
    for (int i = 0; i < 65536; i += 4096) EXPECT_EQ(block[i], 0);
}

TEST(PelmoraLibrary, LifecycleFlagsAndWindowAnswers) {
    ModuleBinding m(PELMORA_PATH);
    call0(m.init);
    EXPECT_EQ(ModuleBinding::call(m.start, 0, 0), "ready");
    wait_ready(m);
    EXPECT_EQ(call0(m.status), kRunning);
    EXPECT_EQ(call0(m.progress), "100.00");
    EXPECT_EQ(call0(m.thread), "1");
    EXPECT_NE(call0(m.window), "0");
    EXPECT_EQ(call0(m.size), "513\t257");

    EXPECT_EQ(call0(m.pause), kPaused);
    EXPECT_EQ(call0(m.ready), "no");
    EXPECT_EQ(call0(m.status), kPaused);
    EXPECT_EQ(call0(m.resume), "LCD-Matrix-Board-Modull is resumed ...");
    EXPECT_EQ(call0(m.status), kRunning);
    EXPECT_EQ(call0(m.ready), "no");
    EXPECT_EQ(ModuleBinding::call(m.setcommand, "NoSuchCommand\t1"), "");
    EXPECT_EQ(call0(m.ready), "yes");

    EXPECT_EQ(ModuleBinding::call(m.resize, 600, 300), "LCD-Matrix-Board-Modull cannot resize ...");
    EXPECT_EQ(call0(m.ready), "no");
    EXPECT_EQ(call0(m.size), "513\t257");
    EXPECT_EQ(ModuleBinding::call(m.remove, 100, 200), "LCD-Matrix-Board is removed ...");
    EXPECT_EQ(call0(m.move), "100\t200");

    EXPECT_EQ(call0(m.stop), kClosed);
    EXPECT_EQ(call0(m.status), kStopped);
    EXPECT_EQ(call0(m.ready), "error");
    EXPECT_EQ(ModuleBinding::call(m.start, 0, 0), "ready");
    EXPECT_EQ(call0(m.thread), "2");
    EXPECT_EQ(call0(m.move), "0\t0");
    call0(m.stop);
}

namespace {

// The lowest nice value this process may give a thread: -20 with the privilege to raise
// priorities, else its own value (Linux lets anyone lower, not raise). Probed on a thread of
// its own, thrown away afterwards.
int lowest_reachable_nice() {
    int lowest = 0;
    std::thread([&] {
        const auto tid = static_cast<id_t>(syscall(SYS_gettid));
        errno = 0;
        const int own = getpriority(PRIO_PROCESS, tid);
        lowest = errno == 0 ? own : 0;
        for (int nice = -20; nice < lowest; ++nice)
            if (setpriority(PRIO_PROCESS, tid, nice) == 0) {
                lowest = nice;
                break;
            }
    }).join();
    return lowest;
}

// The module under test: a copy of it when a test runs this binary as another user.
std::string pelmora_path() {
    const char* copy = std::getenv("PELMORA_TEST_COPY");
    return copy ? copy : PELMORA_PATH;
}

}  // namespace

TEST(PelmoraLibrary, PriorityReadsBackWhatTheThreadHas) {
    errno = 0;
    const int own_nice = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    if (own_nice != 0) GTEST_SKIP() << "started with nice " << own_nice;
    const int lowest = lowest_reachable_nice();
    const bool may_raise = lowest == -20;
    if (!may_raise && lowest != 0) GTEST_SKIP() << "a nice limit of " << lowest << " only";

    ModuleBinding m(pelmora_path());
    call0(m.init);
    ASSERT_EQ(ModuleBinding::call(m.start, 0, 0), "ready");
    EXPECT_EQ(ModuleBinding::call(m.priority, 0), "16");
    // Set one after the other; what the thread has then, with and without the privilege to
    // raise. Lowering always works, and once lowered a thread cannot come back up without it.
    const struct {
        int set;
        const char* privileged;
        const char* unprivileged;
    } cases[] = {{31, "31", "16"}, {20, "24", "16"}, {17, "24", "16"}, {33, "24", "16"},
                 {32, "32", "16"}, {16, "16", "16"}, {2, "8", "8"},    {15, "8", "8"},
                 {-3, "8", "8"},   {16, "16", "8"},  {1, "1", "1"},    {30, "24", "1"},
                 {16, "16", "1"},  {0, "16", "1"}};
    std::string before = "16";
    for (const auto& c : cases) {
        EXPECT_EQ(ModuleBinding::call(m.priority, c.set), before) << "the old value, at " << c.set;
        before = ModuleBinding::call(m.priority, 0);
        EXPECT_EQ(before, may_raise ? c.privileged : c.unprivileged) << c.set;
    }
    call0(m.stop);
}

// The test above once more, as a user without privileges: nobody, on a copy of the test and the
// module that this user can read.
TEST(PelmoraLibrary, PriorityReadsBackWhatTheThreadHasForAUserWhoIsNotRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "not root: the test above ran as this user";
    namespace fs = std::filesystem;
    test_support::ScratchFolder folder("pelmora_priority");
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    const fs::path program = folder.path() / "pelmora_tests";
    const fs::path module = folder.path() / "Pelmora.dll";
    fs::copy_file("/proc/self/exe", program);
    fs::copy_file(PELMORA_PATH, module);
    for (const fs::path& file : {program, module})
        fs::permissions(file, fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    ASSERT_EQ(setenv("PELMORA_TEST_COPY", module.c_str(), 1), 0);
    test_support::ChildProcess child(
        {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
         program.string(), "--gtest_filter=PelmoraLibrary.PriorityReadsBackWhatTheThreadHas"});
    unsetenv("PELMORA_TEST_COPY");
    std::string output;
    while (auto line = child.read_line(std::chrono::seconds(30))) output += *line + "\n";
    EXPECT_EQ(child.wait(std::chrono::seconds(10)), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

TEST(PelmoraLibrary, UnloadWhileTheDisplayRunsThenLoadAgain) {
    for (int round = 0; round < 3; ++round) {
        ModuleBinding m(PELMORA_PATH);
        EXPECT_EQ(call0(m.status), kStopped) << "a fresh instance after unloading";
        call0(m.init);
        ASSERT_EQ(ModuleBinding::call(m.start, 10, 20), "ready");
        for (int i = 0; i < 50; ++i)
            ModuleBinding::call(m.setcommand, "DrawMatrixBox\t0\t0\t20\t20\t1");
        EXPECT_EQ(call0(m.thread), "1");
    }  // unloaded without stop, with the display thread running
}

TEST(PelmoraLibrary, StartWhileRunningReplacesTheDisplay) {
    ModuleBinding m(PELMORA_PATH);
    call0(m.init);
    ASSERT_EQ(ModuleBinding::call(m.start, 0, 0), "ready");
    ASSERT_EQ(ModuleBinding::call(m.start, 5, 6), "ready");
    wait_ready(m);
    EXPECT_EQ(call0(m.thread), "2");
    EXPECT_EQ(call0(m.move), "5\t6");
}
