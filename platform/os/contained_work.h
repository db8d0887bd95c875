// Named work over bytes, run contained: the same call on every system for work that must not
// take the program down with it (a decoder reading a file from anywhere).
//
// A work sees only its input bytes and answers with bytes. The program lists its works in a
// table and calls serve_contained_work first thing in program_main; the caller hands
// run_contained_work one entry of that table and the input.
//
// On Linux the work runs in a fork of the caller (run_contained, under rlimits): cheap, and
// the program needs no second way in. On Windows there is no fork: the program's own .exe is
// started again in a hidden mode inside a job object that limits its memory and processor
// time and ends it with the job; the input goes to it on its standard input and the answer
// comes back on its standard output. A work is a plain function of its input so that it
// behaves the same both ways: nothing of the caller's state reaches it but the input.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/os/contained_call.h"

namespace platform {

using ContainedWorkFunction = std::vector<uint8_t> (*)(std::span<const uint8_t> input);

struct ContainedWork {
    const char* name;  // unique in the program's table; letters, digits and '-' only
    ContainedWorkFunction run;
};

// The work's answer, or nothing with the reason in `error`, the texts of run_contained: the
// work crashed (with what), took too long, ran out of memory, failed (an exception, an answer
// cut short), or could not be started. The caller goes on whatever the work did; on Windows
// no process of the work is left running when this returns.
std::optional<std::vector<uint8_t>> run_contained_work(const ContainedWork& work,
                                                       std::span<const uint8_t> input,
                                                       const ContainedLimits& limits,
                                                       std::string* error = nullptr);

// The hidden mode: when the program was started to run one of `works` (on Windows by
// run_contained_work), runs it over standard input and output and answers the exit status
// the program's main returns at once; otherwise nothing, and the program starts as usual.
// On Linux the fork runs the work directly, so there is no hidden mode and this answers
// nothing.
std::optional<int> serve_contained_work(int argc, char** argv,
                                        std::span<const ContainedWork> works);

}  // namespace platform
