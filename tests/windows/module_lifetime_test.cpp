// A board module's life in a host on Windows: loaded and unloaded again and again, unloaded or
// left behind at the process's end while its display runs, and two modules of one host
// recording into one file. The hosts are the test itself or windows_module_host.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "modules/frame/call_recorder.h"
#include "tests/windows/window_probe.h"
#include "tests/windows/wine_child_process.h"

namespace windows_test {
namespace {

constexpr int kRounds = 200;
const char kInfoLineStart[] = "Vantrel\tLCD-Matrix-Board-Program\t";
const char kClosed[] = "LCD-Matrix-Board-Modull is closed ...";

// The thread-local slots the process has left: as many as TlsAlloc still hands out.
int free_tls_slots() {
    std::vector<DWORD> taken;
    for (DWORD slot; (slot = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(slot);
    for (DWORD slot : taken) TlsFree(slot);
    return static_cast<int>(taken.size());
}

bool mapped(const wchar_t* module) {
    return GetModuleHandleW(module) != nullptr;
}

// One round as a host does it: load, init, start, wait for the display, stop, unload; and
// the module really gone again afterwards.
::testing::AssertionResult load_round(int round) {
    {
        vantrel::ModuleBinding m("Pelmora.dll");
        const std::string info = vantrel::ModuleBinding::call(m.init);
        if (info.rfind(kInfoLineStart, 0) != 0)
            return ::testing::AssertionFailure() << "round " << round << ": init " << info;
        const std::string started = vantrel::ModuleBinding::call(m.start, 0, 0);
        if (started != "ready")
            return ::testing::AssertionFailure() << "round " << round << ": start " << started;
        if (!wait_until([&] { return vantrel::ModuleBinding::call(m.ready) == "yes"; }))
            return ::testing::AssertionFailure() << "round " << round << ": never ready";
        const std::string stopped = vantrel::ModuleBinding::call(m.stop);
        if (stopped != kClosed)
            return ::testing::AssertionFailure() << "round " << round << ": stop " << stopped;
    }
    if (!wait_until([] { return !mapped(L"Pelmora.dll"); }))
        return ::testing::AssertionFailure() << "round " << round << ": still loaded";
    return ::testing::AssertionSuccess();
}

TEST(LoadRounds, EveryRoundAnswersAndNoneKeepsAThreadLocalSlot) {
    ASSERT_TRUE(load_round(0));  // what the process sets up once, at its first module
    const int free_before = free_tls_slots();
    for (int round = 1; round <= kRounds; ++round) ASSERT_TRUE(load_round(round));
    EXPECT_EQ(free_tls_slots(), free_before) << "slots left after " << kRounds << " rounds";
}

// A host that unloads without stop leaves the module loaded, its display thread running and
// its window up, until the process ends; that end then neither hangs nor fails.
TEST(LeftRunning, StaysLoadedWithItsWindowUntilTheProcessEnds) {
    Child host(L"windows_module_host.exe leave-running Pelmora.dll");
    ASSERT_TRUE(host.started());
    EXPECT_EQ(host.read_line(), "loaded LCD-Matrix-Board-Modull is stoped ...");
    const std::string window_line = host.read_line();
    ASSERT_EQ(window_line.rfind("window ", 0), 0u) << window_line << host.errors();
    const auto window = reinterpret_cast<HWND>(
        static_cast<std::uintptr_t>(std::stoull(window_line.substr(std::strlen("window ")))));
    EXPECT_EQ(host.read_line(), "mapped yes");
    EXPECT_TRUE(IsWindow(window));
    HANDLE thread = window_thread(window);
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(ended(thread));

    host.write("end\n");
    EXPECT_EQ(host.exit_code(), 0u) << host.errors();
    EXPECT_TRUE(wait_until([&] { return ended(thread); }));
    EXPECT_FALSE(IsWindow(window)) << "the window goes with the process";
    CloseHandle(thread);
}

// Both modules of one host record into the file VANTREL_RECORD names, each its own calls.
TEST(Recording, TwoModulesOfOneHostShareTheFile) {
    wchar_t folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring path = std::wstring(folder) + L"vantrel-two-modules.rec";
    DeleteFileW(path.c_str());
    SetEnvironmentVariableW(L"VANTREL_RECORD", path.c_str());
    {
        Child host(L"windows_module_host.exe - Pelmora.dll Quistel.dll");
        SetEnvironmentVariableW(L"VANTREL_RECORD", nullptr);
        ASSERT_TRUE(host.started());
        EXPECT_EQ(host.read_line(), "loaded LCD-Matrix-Board-Modull is stoped ...");
        EXPECT_EQ(host.read_line(), "loaded LED-Matrix-Board-Modull is stoped ...");
        EXPECT_EQ(host.read_line(), "unloaded");
        EXPECT_EQ(host.exit_code(), 0u) << host.errors();
    }
    std::ifstream file(path.c_str(), std::ios::binary);
    ASSERT_TRUE(file) << "no record written";
    std::set<std::string> cards;
    for (std::string line; std::getline(file, line);)
        if (auto recorded = vantrel::parse_recorded_line(line);
            recorded && recorded->line == "!status")
            cards.insert(recorded->card);
    file.close();
    DeleteFileW(path.c_str());
    EXPECT_EQ(cards.size(), 2u) << "the cards whose status call was recorded";
}

}  // namespace
}  // namespace windows_test
