// Thread priorities through SetThreadPriority: on Windows the 1..32 scale maps one to one.
#include "platform/os/thread_priority.h"

#include <windows.h>

#include <array>

namespace platform {
namespace {

// One row of the 1..32 scale: a level and the Windows priority it sets.
struct Step {
    int level;
    int priority;
};
// Only these six levels are ever set; set(16) gives THREAD_PRIORITY_NORMAL, while set(10) matches
// no row and changes nothing.
constexpr std::array<Step, 6> kSteps = {{{1, THREAD_PRIORITY_LOWEST},
                                         {8, THREAD_PRIORITY_BELOW_NORMAL},
                                         {16, THREAD_PRIORITY_NORMAL},
                                         {24, THREAD_PRIORITY_ABOVE_NORMAL},
                                         {31, THREAD_PRIORITY_HIGHEST},
                                         {32, THREAD_PRIORITY_TIME_CRITICAL}}};

}  // namespace

// The DWORD id is cast to int here and back to DWORD when ThreadPriority opens the thread.
int current_thread_id() {
    return static_cast<int>(GetCurrentThreadId());
}

// Windows keeps no per-thread "normal" to count from: normal is THREAD_PRIORITY_NORMAL.
ThreadPriority::ThreadPriority(int thread_id) : thread_id_(thread_id), normal_nice_(0) {}

// A thread that cannot be opened is left as it is.
void ThreadPriority::set(int level) const {
    for (const Step& step : kSteps) {
        if (step.level != level) continue;
        HANDLE thread = OpenThread(THREAD_SET_INFORMATION, FALSE, static_cast<DWORD>(thread_id_));
        if (!thread) return;
        SetThreadPriority(thread, step.priority);
        CloseHandle(thread);
        return;
    }
}

// Returns 0 when the thread cannot be opened or its priority is in no row, such as
// THREAD_PRIORITY_IDLE.
int ThreadPriority::level() const {
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, static_cast<DWORD>(thread_id_));
    if (!thread) return 0;
    const int priority = GetThreadPriority(thread);
    CloseHandle(thread);
    for (const Step& step : kSteps)
        if (step.priority == priority) return step.level;
    return 0;
}

}  // namespace platform
