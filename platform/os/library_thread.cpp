#include "platform/os/library_thread.h"

#include <thread>

namespace platform {

struct LibraryThread::State {
    std::thread thread;
};

LibraryThread::LibraryThread(std::function<void()> body)
    : state_(new State{std::thread(std::move(body))}) {}

bool LibraryThread::may_wait_for_start() {
    return true;
}

void LibraryThread::StateDeleter::operator()(State* state) const {
    delete state;
}

void LibraryThread::join() {
    if (!state_) return;
    if (state_->thread.joinable()) state_->thread.join();
    state_.reset();
}

}  // namespace platform
