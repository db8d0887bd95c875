/*
 * Owns one std::thread behind a heap State that exists only while a thread is owned. join waits
 * for it and drops State, so destruction, move-assignment before taking the other's thread, and
 * repeated join calls all end with no thread left running.
 */
#include "library_thread.h"

#include <thread>

namespace platform {

struct LibraryThread::State {
    std::thread thread;
};

LibraryThread::LibraryThread(std::function<void()> body)
    : state_(std::make_unique<State>(State{std::thread(std::move(body))})) {}
LibraryThread::LibraryThread() = default;
LibraryThread::LibraryThread(LibraryThread&&) noexcept = default;
LibraryThread& LibraryThread::operator=(LibraryThread&& other) noexcept {
    join();
    state_ = std::move(other.state_);
    return *this;
}
LibraryThread::~LibraryThread() {
    join();
}

void LibraryThread::join() {
    if (!state_) return;
    if (state_->thread.joinable()) state_->thread.join();
    state_.reset();
}

}  // namespace platform
