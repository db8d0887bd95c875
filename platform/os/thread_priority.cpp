#include "platform/os/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace platform {

namespace {

struct Step {
    int level;
    int nice_offset;  // from the thread's normal nice value
};
// Normal first: where clamping makes two levels the same nice value, that one is read back.
constexpr std::array<Step, 6> kSteps = {{{16, 0}, {1, 19}, {8, 5}, {24, -5}, {31, -10}, {32, -20}}};

constexpr int kNiceMin = -20, kNiceMax = 19;

int nice_of(int thread_id) {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread_id));
    return errno == 0 ? nice : 0;
}

}  // namespace

int current_thread_id() {
    return static_cast<int>(syscall(SYS_gettid));
}

ThreadPriority::ThreadPriority(int thread_id)
    : thread_id_(thread_id), normal_nice_(nice_of(thread_id)) {}

void ThreadPriority::set(int level) const {
    for (const Step& step : kSteps) {
        if (step.level != level) continue;
        const int nice = std::clamp(normal_nice_ + step.nice_offset, kNiceMin, kNiceMax);
        // Without the privilege to raise, this fails and the thread keeps its value; level()
        // then tells the truth.
        setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id_), nice);
        return;
    }
}

int ThreadPriority::level() const {
    const int nice = nice_of(thread_id_);
    for (const Step& step : kSteps)
        if (std::clamp(normal_nice_ + step.nice_offset, kNiceMin, kNiceMax) == nice)
            return step.level;
    return 0;
}

}  // namespace platform
