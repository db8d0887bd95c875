// A thread that a loadable library runs (a board module's display). On Linux a plain
// std::thread. On Windows the thread holds its own reference to the library, so a host that
// unloads the library while the thread runs leaves it mapped, thread and window included, until
// the thread has been joined or the process ends; it is never ended outright.
#pragma once

#include <functional>
#include <memory>

namespace platform {

class LibraryThread {
  public:
    LibraryThread() = default;
    // Starts the thread; throws std::system_error when it cannot be created.
    explicit LibraryThread(std::function<void()> body);
    LibraryThread(LibraryThread&&) noexcept = default;
    LibraryThread& operator=(LibraryThread&& other) noexcept {
        join();
        state_ = std::move(other.state_);
        return *this;
    }
    ~LibraryThread() { join(); }

    // Whether the whole process is ending (on Windows: the library's static destructors run
    // after the system has ended every other thread, perhaps while one held a lock). Then
    // nothing may wait for a thread or take a lock it shares.
    static bool process_ending();

    bool joinable() const { return state_ != nullptr; }
    // Waits until the body has returned and the windows it made are gone; on Windows the
    // thread's last step, dropping its reference to the library, may still be under way. Not
    // to be called while the process ends (it then only lets go, as abandon does).
    void join();
    // Lets go of the thread without waiting for it: only while the process ends.
    void abandon();

    // Each platform's own: what it keeps of a running thread.
    struct State;
    struct StateDeleter {
        void operator()(State* state) const;
    };

  private:
    std::unique_ptr<State, StateDeleter> state_;
};

}  // namespace platform
