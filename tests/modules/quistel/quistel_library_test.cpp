// Quistel.dll loaded by its path, as a host loads it: its texts and its answers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "modules/api/module_binding.h"

namespace {

using vantrel::ModuleBinding;

// The library is loaded from QUISTEL_PATH for each test; TearDown calls stop, so every test ends
// with the module closed, even after a failed ASSERT.
class QuistelLibraryTest : public ::testing::Test {
  protected:
    ModuleBinding m{QUISTEL_PATH};

    // Any bound export and its arguments are passed to ModuleBinding::call, and the answer comes
    // back as std::string so it can be compared as text.
    template <class Fn, class... Args>
    std::string call(Fn fn, Args... args) {
        return ModuleBinding::call(fn, args...);
    }
    void start_and_wait() {
        ASSERT_EQ(call(m.start, 0, 0), "ready");
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (call(m.ready) != "yes" && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(call(m.ready), "yes");
    }
    void TearDown() override { call(m.stop); }
};

// VANTREL_MODULE_EXPORTS applies EXPECT_BOUND once per export with its name, parameters and
// arguments; only the name is used, so each function pointer is checked to be bound.
TEST_F(QuistelLibraryTest, BindsAllExports) {
#define EXPECT_BOUND(name, params, args) EXPECT_NE(m.name, nullptr) << #name;
    VANTREL_MODULE_EXPORTS(EXPECT_BOUND)
#undef EXPECT_BOUND
}

TEST_F(QuistelLibraryTest, InitAndInfoAnswerTheLedTexts) {
    const std::string line = call(m.init);
    EXPECT_EQ(line, "Vantrel\tLED-Matrix-Board-Program\t0\t0\t1\t0\t25B7EFD8");
    // The last tab-separated field is the card identifier: it must match the LED matrix constant
    // and not the LCD one.
    EXPECT_EQ(line.substr(line.rfind('\t') + 1), VANTREL_CARD_LED_MATRIX);
    EXPECT_NE(line.substr(line.rfind('\t') + 1), VANTREL_CARD_LCD_MATRIX);
    // A second init must return the same line.
    EXPECT_EQ(call(m.init), line);
    EXPECT_EQ(call(m.info),
              "LED-Matrix-Board-Modull v0.0.1.0 for Vantrel Emulator \n\rCreated by Qadrilon "
              "Tamsel");
}

TEST_F(QuistelLibraryTest, StoppedModuleAnswers) {
    call(m.init);
    EXPECT_EQ(call(m.status), "LED-Matrix-Board-Modull is stoped ...");
    EXPECT_EQ(call(m.stop), "LED-Matrix-Board-Modull is closed ...");
    struct Case {
        const char* name;
        std::string answer;
    };
    // All answers are gathered first and then checked in one loop, so each failure names the call
    // that gave it.
    const Case cases[] = {
        {"pause", call(m.pause)},
        {"resume", call(m.resume)},
        {"ready", call(m.ready)},
        {"progress", call(m.progress)},
        {"priority", call(m.priority, 0)},
        {"thread", call(m.thread)},
        {"window", call(m.window)},
        {"move", call(m.move)},
        {"size", call(m.size)},
        {"remove", call(m.remove, 1, 2)},
        {"resize", call(m.resize, 1, 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer, "error") << c.name;
    EXPECT_EQ(call(m.getmessage), "");
    EXPECT_EQ(call(m.writememory, 5), "");
    EXPECT_EQ(call(m.writeregister, 5), "");
}

TEST_F(QuistelLibraryTest, RunningModuleAnswersWithLedTexts) {
    call(m.init);
    start_and_wait();
    EXPECT_EQ(call(m.status), "LED-Matrix-Board-Modull is runing ...");
    EXPECT_EQ(call(m.size), "160\t80");
    EXPECT_EQ(call(m.priority, 0), "16");
    EXPECT_EQ(call(m.pause), "LED-Matrix-Board-Modull is paused ...");
    EXPECT_EQ(call(m.status), "LED-Matrix-Board-Modull is paused ...");
    // Pause turns ready to "no", and resume keeps it at "no" until the next command has been
    // handled.
    EXPECT_EQ(call(m.ready), "no");
    EXPECT_EQ(call(m.resume), "LED-Matrix-Board-Modull is resumed ...");
    EXPECT_EQ(call(m.ready), "no");
    // ClearMatrixBoard is ignored by the LED board yet still answers "" and sets ready back to
    // "yes".
    EXPECT_EQ(call(m.setcommand, "ClearMatrixBoard"), "");
    EXPECT_EQ(call(m.ready), "yes");
    EXPECT_EQ(call(m.remove, 30, 40), "LED-Matrix-Board is removed ...");
    // resize is refused, and size afterwards still reports the fixed 160 × 80.
    EXPECT_EQ(call(m.resize, 600, 300), "LED-Matrix-Board-Modull cannot resize ...");
    EXPECT_EQ(call(m.size), "160\t80");
    EXPECT_EQ(call(m.stop), "LED-Matrix-Board-Modull is closed ...");
    EXPECT_EQ(call(m.status), "LED-Matrix-Board-Modull is stoped ...");
}

}  // namespace
