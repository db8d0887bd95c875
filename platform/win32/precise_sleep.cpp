// Sleeping on a waitable timer: Sleep and the C++ library's sleeps round every pause to the
// system's timer tick (15.6 ms by default). A high-resolution timer (CreateWaitableTimerExW
// with CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, Windows 10 1803 and later) wakes within about a
// millisecond without raising the tick for the whole system; older systems refuse the flag
// and get a plain waitable timer.
#include "platform/os/precise_sleep.h"

#include <windows.h>

#include <algorithm>
#include <thread>

namespace platform {
namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif
constexpr long long kTimerUnitsPerSecond = 10'000'000;  // due times count 100 ns

HANDLE make_timer() {
    if (HANDLE high = CreateWaitableTimerExW(
            nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS))
        return high;
    return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

// One timer per thread, for the thread's life.
class ThreadTimer {
  public:
    ThreadTimer() : handle_(make_timer()) {}
    ~ThreadTimer() {
        if (handle_) CloseHandle(handle_);
    }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;
    HANDLE handle() const { return handle_; }

  private:
    HANDLE handle_;
};

}  // namespace

void sleep_until(std::chrono::steady_clock::time_point until) {
    using Units = std::chrono::duration<long long, std::ratio<1, kTimerUnitsPerSecond>>;
    static thread_local ThreadTimer timer;
    for (;;) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= left.zero()) return;
        if (!timer.handle()) {
            std::this_thread::sleep_until(until);
            return;
        }
        // A negative due time is relative to now; at least one unit, so the wait is real.
        LARGE_INTEGER due{};
        due.QuadPart = -std::max<long long>(std::chrono::ceil<Units>(left).count(), 1);
        if (!SetWaitableTimer(timer.handle(), &due, 0, nullptr, nullptr, FALSE)) {
            std::this_thread::sleep_until(until);
            return;
        }
        WaitForSingleObject(timer.handle(), INFINITE);
    }
}

}  // namespace platform
