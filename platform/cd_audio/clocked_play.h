// One play of a drive in real time: its audio goes out on a thread of its own, which never
// writes more than a little ahead of the clock, and the position is the audio actually heard,
// never ahead of the clock, so a silent output or a device that takes data faster than it
// plays still keeps real time. The drive gives the thread's body (read sectors, write them to
// its sound output, report what was heard); a halt ends the body's waits at once. Portable:
// the drives of every platform play through it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::cd {

// CD audio: 44.1 kHz, 16-bit stereo.
constexpr int kSampleRate = 44100;
constexpr int kFramesPerSector = 588;  // 1/75 s of stereo frames

class ClockedPlay {
  public:
    // lead_frames: how far ahead of the clock the body may write (a little more than its
    // sound output holds).
    explicit ClockedPlay(long long lead_frames) : lead_frames_(lead_frames) {}
    ~ClockedPlay() { halt(); }
    ClockedPlay(const ClockedPlay&) = delete;
    ClockedPlay& operator=(const ClockedPlay&) = delete;

    // Runs body(from, to) on the play thread; the play must be halted before.
    void start(std::int32_t from, std::int32_t to,
               std::function<void(std::int32_t, std::int32_t)> body);
    // Ends the play (waits for its thread); returns where it stood.
    std::int32_t halt();
    // The sector heard now: from the start plus what was heard, at most `to`; after a halt the
    // sector where it stood.
    std::int32_t position() const;
    // A play runs and has not reached its end.
    bool playing() const { return running() && position() < to_; }
    bool running() const { return worker_.joinable(); }

    // For the body, on the play thread.
    bool halt_requested() const { return halt_requested_.load(); }
    // Sleeps until `written` frames are no more than the lead ahead of the clock, or a halt.
    void wait_for_clock(long long written);
    // Sleeps for the pause, or until a halt.
    void wait(std::chrono::microseconds pause);
    // Frames the listener has heard since the start.
    void set_heard(long long frames) { heard_frames_ = frames; }
    long long heard() const { return heard_frames_.load(); }

  private:
    long long clock_frames() const;

    const long long lead_frames_;
    std::thread worker_;
    std::mutex halt_mutex_;  // with halt_wake_: a halt ends the play thread's waits at once
    std::condition_variable halt_wake_;
    std::atomic<bool> halt_requested_{false};
    std::atomic<long long> heard_frames_{0};
    std::int32_t from_ = 0, to_ = 0, halted_at_ = 0;
    std::chrono::steady_clock::time_point started_{};
};

}  // namespace platform::cd
