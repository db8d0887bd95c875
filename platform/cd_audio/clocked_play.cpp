/*
 * Runs one play of a drive on a worker thread and reports its position as the lesser of the frames
 * heard and the frames the clock allows since the start. start records the range and the start
 * time, then launches the thread. halt takes the position first, raises the flag under the mutex
 * and wakes the condition variable, so both waits end at once, and then joins the thread.
 */
#include "platform/cd_audio/clocked_play.h"

#include <algorithm>

namespace platform::cd {

void ClockedPlay::start(std::int32_t from, std::int32_t to,
                        std::function<void(std::int32_t, std::int32_t)> body) {
    from_ = from;
    to_ = to;
    halted_at_ = from;
    heard_frames_ = 0;
    halt_requested_ = false;
    started_ = std::chrono::steady_clock::now();
    // The body gets from and to by value, so the thread never reads from_ and to_.
    worker_ = std::thread([from, to, body = std::move(body)] { body(from, to); });
}

std::int32_t ClockedPlay::halt() {
    if (!worker_.joinable()) return halted_at_;
    halted_at_ = position();
    {
        // The flag is set under the same lock the waits hold, so a waiter that has just checked it
        // cannot sleep through the notify.
        const std::lock_guard lock(halt_mutex_);
        halt_requested_ = true;
    }
    halt_wake_.notify_all();
    worker_.join();
    return halted_at_;
}

std::int32_t ClockedPlay::position() const {
    if (!worker_.joinable()) return halted_at_;
    // Example: from 100, heard 1200 frames, clock 2000 frames gives 1200 / 588 = 2, so sector 102,
    // capped at to_.
    const long long heard = std::min(heard_frames_.load(), clock_frames());
    return static_cast<std::int32_t>(std::min<long long>(from_ + heard / kFramesPerSector, to_));
}

long long ClockedPlay::clock_frames() const {
    const auto elapsed = std::chrono::steady_clock::now() - started_;
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * kSampleRate /
           1000000;
}

void ClockedPlay::wait_for_clock(long long written) {
    std::unique_lock lock(halt_mutex_);
    // Example: 441 frames ahead sleeps 441 × 1000000 / 44100 + 1000 = 11000 µs, then checks again.
    for (long long ahead;
         !halt_requested_ && (ahead = written - clock_frames() - lead_frames_) > 0;)
        halt_wake_.wait_for(lock, std::chrono::microseconds(ahead * 1000000 / kSampleRate + 1000));
}

void ClockedPlay::wait(std::chrono::microseconds pause) {
    std::unique_lock lock(halt_mutex_);
    halt_wake_.wait_for(lock, pause, [this] { return halt_requested_.load(); });
}

}  // namespace platform::cd
