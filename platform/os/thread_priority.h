// The board modules' 1..32 thread-priority scale and how it maps onto the system's own.
#pragma once

namespace platform {

// The scale value that a priority p reads back as: 1, 8, 16, 24, 31 or 32
// (0 keeps the current value, so it maps to itself).
int priority_read_back(int p);

// The kernel id of the calling thread.
int current_thread_id();

// One thread's priority on the 1..32 scale, kept as the thread's nice value counted from the
// one it had when this was made: that one is normal (16). Linux lets anyone lower a thread;
// raising it needs privileges (CAP_SYS_NICE or a nice limit), and without them the thread
// stays where it is. So level() reads the thread itself, never what was asked for.
class ThreadPriority {
  public:
    explicit ThreadPriority(int thread_id);

    // Applies a read-back value (1..32) as far as Linux allows.
    void set(int level) const;
    // The thread's level now: 1, 8, 16, 24, 31 or 32, or 0 for a nice value off the scale
    // (set from outside, say).
    int level() const;

  private:
    int thread_id_;
    int normal_nice_;
};

}  // namespace platform
