#include "platform/os/precise_sleep.h"

#include <thread>

namespace platform {

// clock_nanosleep on the monotonic clock wakes within microseconds.
void sleep_until(std::chrono::steady_clock::time_point until) {
    std::this_thread::sleep_until(until);
}

}  // namespace platform
