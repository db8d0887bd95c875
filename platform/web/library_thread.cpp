#include "platform/os/library_thread.h"

#include "platform/web/parked_thread.h"

namespace platform {

// Nothing to keep: the body has returned or been parked before the constructor returns.
struct LibraryThread::State {};

LibraryThread::LibraryThread(std::function<void()> body) : state_(new State) {
    try {
        body();
    } catch (const ParkedThread&) {
        // Its window serves it from the page's event loop from now on (parked_thread.h).
    }
}

bool LibraryThread::process_ending() {
    return false;
}

void LibraryThread::StateDeleter::operator()(State* state) const {
    delete state;
}

void LibraryThread::join() {
    state_.reset();
}

void LibraryThread::abandon() {
    state_.reset();
}

}  // namespace platform
