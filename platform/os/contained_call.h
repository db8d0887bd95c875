// Work that must not take the program down with it: a decoder reading a file from anywhere
// may abort, crash, hang or claim all memory. run_contained runs such work in a child
// process (a fork of this one) under a time and a memory limit and hands back the bytes the
// work returned; whatever the child does, the caller goes on with nothing and a reason.
// Forking copies only the calling thread: call it from a program's one working thread, not
// while other threads may hold locks the work needs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ContainedLimits {
    // Time on the clock, for work that waits without end, and processor time, for work that
    // computes without end (on a busy machine the clock alone would stop honest work).
    std::chrono::milliseconds time{60'000};
    std::chrono::seconds processor_time{20};
    // Address space the work may add to what the program already has.
    uint64_t memory_bytes = uint64_t{1} << 30;
};

// The work's bytes, or nothing with the reason in `error`: the child died of a signal, was
// stopped at the time limit, ran out of memory, or could not be started.
std::optional<std::vector<uint8_t>> run_contained(const std::function<std::vector<uint8_t>()>& work,
                                                  const ContainedLimits& limits,
                                                  std::string* error = nullptr);

}  // namespace platform
