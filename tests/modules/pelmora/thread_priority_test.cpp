// The display thread's priority as Linux gives it: read back from the thread itself, for a
// user who may raise priorities and for one who may not.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "modules/api/module_binding.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/started_child.h"

using vantrel::ModuleBinding;

namespace {

std::string call0(vantrel_status_fn fn) {
    return ModuleBinding::call(fn);
}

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
    const auto child = test_support::start_child(
        {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
         program.string(), "--gtest_filter=PelmoraLibrary.PriorityReadsBackWhatTheThreadHas"});
    unsetenv("PELMORA_TEST_COPY");
    ASSERT_TRUE(child);
    std::string output;
    test_support::OutputLines lines(*child);
    while (auto line = lines.next(std::chrono::seconds(30))) output += *line + "\n";
    EXPECT_EQ(child->wait_for_exit(std::chrono::seconds(10)), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}
