// A thread that a loadable library runs and must be able to end at any time, also while the
// library itself is being unloaded (a host unloads a board module with its display running).
// Windows holds its loader lock while a library unloads, and a thread's normal end needs that
// lock; this class ends its thread there all the same. On Linux it is a plain std::thread.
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

    // Whether the calling thread may wait for a new thread's body to begin: not inside the
    // Windows loader (a library loading or unloading), where no thread begins until it is done.
    static bool may_wait_for_start();

    bool joinable() const { return state_ != nullptr; }
    // Waits until the body has returned and the thread, with any window it owned, is gone.
    void join();

    // Each platform's own: what it keeps of a running thread.
    struct State;
    struct StateDeleter {
        void operator()(State* state) const;
    };

  private:
    std::unique_ptr<State, StateDeleter> state_;
};

}  // namespace platform
