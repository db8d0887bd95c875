// Pelmora.dll loaded by path and bound export by export, as a host does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "modules/api/module_binding.h"

namespace {

using vantrel::ModuleBinding;

// Calls a no-argument export and returns its answer as a std::string, so answers can be compared
// with ==.
std::string call0(vantrel_status_fn fn) {
    return ModuleBinding::call(fn);
}

// start answers before the display is up, so ready is polled for up to 5 s.
void wait_ready(ModuleBinding& m) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (call0(m.ready) != "yes" && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(call0(m.ready), "yes");
}

// Expected answers are compared byte for byte, so these texts must match the module exactly.
const char kStopped[] = "LCD-Matrix-Board-Modull is stoped ...";
const char kRunning[] = "LCD-Matrix-Board-Modull is runing ...";
const char kPaused[] = "LCD-Matrix-Board-Modull is paused ...";
const char kClosed[] = "LCD-Matrix-Board-Modull is closed ...";

}  // namespace

TEST(PelmoraLibrary, ExportsExactlyTheBoardInterface) {
    ModuleBinding m(PELMORA_PATH);
// VANTREL_MODULE_EXPORTS invokes the macro once per export, so each pointer it binds is checked
// for null by name.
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
    // Every control export answers "error" before start; status and stop answer with texts
    // instead.
    for (auto fn : {m.pause, m.resume, m.ready, m.progress, m.thread, m.window, m.move, m.size})
        EXPECT_EQ(call0(fn), "error");
    EXPECT_EQ(ModuleBinding::call(m.priority, 0), "error");
    EXPECT_EQ(ModuleBinding::call(m.remove, 1, 2), "error");
    EXPECT_EQ(ModuleBinding::call(m.resize, 1, 2), "error");
    EXPECT_EQ(call0(m.stop), kClosed);
    EXPECT_EQ(call0(m.getmessage), "");
    const std::string info_line = "Vantrel\tLCD-Matrix-Board-Program\t0\t0\t2\t0\t13516878";
    // init gives the same line when called twice.
    EXPECT_EQ(call0(m.init), info_line);
    EXPECT_EQ(call0(m.init), info_line);
    EXPECT_EQ(call0(m.info),
              "LCD-Matrix-Board-Modull v0.0.2.0 for Vantrel Emulator \n\rCreated by Qadrilon "
              "Tamsel");
    // readmemory answers with the block's address as a decimal number, nonzero once init has run.
    const std::string memory = call0(m.readmemory);
    EXPECT_NE(memory, "0");
    EXPECT_NE(call0(m.readregister), "0");
    EXPECT_EQ(ModuleBinding::call(m.writememory, 5), "");
    EXPECT_EQ(ModuleBinding::call(m.writeregister, -5), "");
    // writememory and writeregister answer empty and leave the memory address unchanged.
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
    // After pause, ready stays "no" even after resume, until the next setcommand sets it to "yes".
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
    // After stop, ready answers "error", as before the first start.
    EXPECT_EQ(call0(m.ready), "error");
    EXPECT_EQ(ModuleBinding::call(m.start, 0, 0), "ready");
    // thread counts starts within one load; the second start gives "2", and the position follows
    // the new start arguments.
    EXPECT_EQ(call0(m.thread), "2");
    EXPECT_EQ(call0(m.move), "0\t0");
    call0(m.stop);
}

// Unloaded without stop, with the display running: on Linux the module ends its display and
// the next load is a fresh instance; on Windows the running display thread holds the module
// loaded, so the next load finds the same instance still running, and stop ends it.
TEST(PelmoraLibrary, UnloadWhileTheDisplayRunsThenLoadAgain) {
#ifdef _WIN32
    constexpr bool kUnloadEndsTheDisplay = false;
#else
    // Chooses per platform whether the next load in the loop sees a fresh module or the one still
    // running.
    constexpr bool kUnloadEndsTheDisplay = true;
#endif
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        ModuleBinding m(PELMORA_PATH);
        const bool fresh = kUnloadEndsTheDisplay || round == 0;
        EXPECT_EQ(call0(m.status), fresh ? kStopped : kRunning) << "round " << round;
        call0(m.init);
        ASSERT_EQ(ModuleBinding::call(m.start, 10, 20), "ready");
        for (int i = 0; i < 50; ++i)
            ModuleBinding::call(m.setcommand, "DrawMatrixBox\t0\t0\t20\t20\t1");
        // When unloading leaves the module loaded, each round's start adds one to the count,
        // giving round + 1.
        EXPECT_EQ(call0(m.thread), fresh ? "1" : std::to_string(round + 1));
        // The tests after this one load a module that unloads.
        if (!kUnloadEndsTheDisplay && round == kRounds - 1) call0(m.stop);
    }
}

TEST(PelmoraLibrary, StartWhileRunningReplacesTheDisplay) {
    ModuleBinding m(PELMORA_PATH);
    call0(m.init);
    ASSERT_EQ(ModuleBinding::call(m.start, 0, 0), "ready");
    // A second start while running replaces the display: the thread count becomes 2 and the new
    // position applies.
    ASSERT_EQ(ModuleBinding::call(m.start, 5, 6), "ready");
    wait_ready(m);
    EXPECT_EQ(call0(m.thread), "2");
    EXPECT_EQ(call0(m.move), "5\t6");
    call0(m.stop);
}
