#include "platform/os/library_thread.h"

#include <thread>

namespace platform {

struct LibraryThread::State {
    std::thread thread;
};

LibraryThread::LibraryThread(std::function<void()> body)
    : state_(new State{std::thread(std::move(body))}) {}

// Static destructors at exit() run while the other threads still do: they are joined as usual.
bool LibraryThread::process_ending() {
    return false;
}

void LibraryThread::StateDeleter::operator()(State* state) const {
    delete state;
}

void LibraryThread::join() {
    if (!state_) return;
    if (state_->thread.joinable()) state_->thread.join();
    state_.reset();
}

void LibraryThread::abandon() {
    if (state_ && state_->thread.joinable()) state_->thread.detach();
    state_.reset();
}

}  // namespace platform
