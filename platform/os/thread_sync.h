// The lock and the condition variable that a loadable library's threads wait on.
//
// On Linux they are the standard library's own. On Windows they are the system's slim
// reader/writer lock and condition variable: the standard ones go through the compiler's
// threads runtime, a static copy of which in each library takes a thread-local slot that no
// unload gives back, so a host that loads and unloads a module often would run out of slots.
// Both meet the standard's Lockable and condition-variable interfaces as far as used here.
#pragma once

#include <chrono>
#include <mutex>

#ifndef _WIN32
#include <condition_variable>
#endif

namespace platform {

#ifdef _WIN32

class Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    bool try_lock();
    void unlock();

  private:
    friend class ConditionVariable;
    void* system_lock_ = nullptr;  // an SRWLOCK: one pointer, all zero when unlocked
};

class ConditionVariable {
  public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;
    // Releases the held lock while waiting and holds it again on return.
    void wait(std::unique_lock<Mutex>& lock);
    template <class Predicate>
    void wait(std::unique_lock<Mutex>& lock, Predicate done) {
        while (!done()) wait(lock);
    }
    // Waits until done() holds or the time has passed; done()'s last answer.
    template <class Rep, class Period, class Predicate>
    bool wait_for(std::unique_lock<Mutex>& lock, std::chrono::duration<Rep, Period> time,
                  Predicate done) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (!done()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return done();
            wait_ms(lock, static_cast<unsigned long>(left.count()));
        }
        return true;
    }
    void notify_one();
    void notify_all();

  private:
    void wait_ms(std::unique_lock<Mutex>& lock, unsigned long ms);
    void* system_condition_ = nullptr;  // a CONDITION_VARIABLE: one pointer, all zero at first
};

#else

using Mutex = std::mutex;
using ConditionVariable = std::condition_variable;

#endif

}  // namespace platform
