// The child process that the picture loads run in: what comes back when the work succeeds,
// and that an abort, a crash, a hang or a memory bomb in it leaves the caller running with a
// reason instead.
#include "platform/os/contained_call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <list>
#include <thread>

#include "platform/os/contained_work.h"

namespace {

using platform::ContainedLimits;
using platform::run_contained;

TEST(ContainedCall, HandsBackTheWorksBytes) {
    const std::vector<uint8_t> big(300'000, 7);  // more than a pipe holds at once
    std::string error;
    const auto bytes = run_contained([&big] { return big; }, ContainedLimits{}, &error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(*bytes, big);
    const auto empty = run_contained([] { return std::vector<uint8_t>{}; }, ContainedLimits{});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(ContainedCall, FailuresOfTheWorkLeaveTheCallerRunning) {
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> work;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"abort",
         [] {
             std::abort();
             return std::vector<uint8_t>{};
         },
         "the decoder crashed (Aborted)"},
        {"crash",
         [] {
             std::raise(SIGSEGV);
             return std::vector<uint8_t>{};
         },
         "the decoder crashed (Segmentation fault)"},
        {"hang",
         [] {
             for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
             return std::vector<uint8_t>{};
         },
         "decoding took too long"},
        {"memory bomb",
         [] {
             std::list<std::vector<uint8_t>> hoard;
             for (;;) hoard.emplace_back(64 << 20, 1);
             return std::vector<uint8_t>{};
         },
         "out of memory"},
        {"exception",
         [] {
             throw 1;
             return std::vector<uint8_t>{};
         },
         "the decoder failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        // The waiting hang meets the clock's limit, the computing one the processor time's;
        // the others must end by themselves.
        const bool waits = std::string(c.name) == "hang";
        const bool computes = std::string(c.name) == "endless computation";
        const auto bytes = run_contained(
            c.work,
            ContainedLimits{std::chrono::milliseconds(waits ? 300 : 20'000),
                            std::chrono::seconds(computes ? 1 : 20), uint64_t{256} << 20},
            &error);
        EXPECT_FALSE(bytes);
        EXPECT_EQ(error, c.reason);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
}

// The named form, as on Windows: only the input reaches the work, and its answer or its
// failure comes back.
std::vector<uint8_t> reversed(std::span<const uint8_t> input) {
    return std::vector<uint8_t>(input.rbegin(), input.rend());
}

std::vector<uint8_t> crash(std::span<const uint8_t>) {
    std::raise(SIGSEGV);
    return {};
}

TEST(ContainedCall, NamedWorkGetsItsInputAndAnswers) {
    const platform::ContainedWork works[] = {{"reversed", reversed}, {"crash", crash}};
    // This program has no hidden mode on Linux: a fork runs the work.
    char program[] = "test", mode[] = "--vantrel-contained-work", name[] = "reversed";
    char* arguments[] = {program, mode, name, nullptr};
    EXPECT_FALSE(platform::serve_contained_work(3, arguments, works));

    const std::vector<uint8_t> input = {1, 2, 3, 250};
    std::string error;
    const auto answer = platform::run_contained_work(works[0], input, ContainedLimits{}, &error);
    ASSERT_TRUE(answer) << error;
    EXPECT_EQ(*answer, (std::vector<uint8_t>{250, 3, 2, 1}));
    EXPECT_FALSE(platform::run_contained_work(works[1], input, ContainedLimits{}, &error));
    EXPECT_EQ(error, "the decoder crashed (Segmentation fault)");
}

}  // namespace
