// The display thread's thread on Windows, made with CreateThread.
//
// A thread's normal end (ExitThread) takes the loader lock to tell every library. When a host
// unloads a module whose display still runs, the unloading thread holds that lock and waits in
// the module's clean-up for the display thread: waiting for its end would wait forever. So the
// body's end is signalled separately. Once the body has returned and the thread's windows are
// destroyed, the thread runs nothing of the library any more; during an unload the waiter then
// ends it outright, else it lets it end normally.
#include "library_thread.h"

#include <windows.h>

#include <atomic>
#include <system_error>

#include "library_unload.h"

namespace platform {
namespace {

std::atomic<bool> unloading{false};

}  // namespace

void note_library_unloading() { unloading = true; }

struct LibraryThread::State {
    std::function<void()> body;
    HANDLE body_done = nullptr;
    HANDLE thread = nullptr;
};

namespace {

DWORD WINAPI thread_main(void* argument) {
    auto* state = static_cast<LibraryThread::State*>(argument);
    state->body();
    // The windows go with the thread that made them: destroy them while the thread still runs
    // normally, so none is left behind when the thread is ended outright.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            DestroyWindow(window);
            return TRUE;
        },
        0);
    SetEvent(state->body_done);
    return 0;
}

}  // namespace

LibraryThread::LibraryThread(std::function<void()> body) : state_(std::make_unique<State>()) {
    state_->body = std::move(body);
    state_->body_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state_->body_done)
        state_->thread = CreateThread(nullptr, 0, thread_main, state_.get(), 0, nullptr);
    if (!state_->thread) {
        const auto error = static_cast<int>(GetLastError());
        if (state_->body_done) CloseHandle(state_->body_done);
        state_.reset();
        throw std::system_error(error, std::system_category(), "CreateThread");
    }
}

LibraryThread::LibraryThread() = default;
LibraryThread::LibraryThread(LibraryThread&&) noexcept = default;
LibraryThread& LibraryThread::operator=(LibraryThread&& other) noexcept {
    join();
    state_ = std::move(other.state_);
    return *this;
}
LibraryThread::~LibraryThread() { join(); }

void LibraryThread::join() {
    if (!state_) return;
    // At the process's end Windows has ended the thread already: its handle is signalled.
    HANDLE either[] = {state_->body_done, state_->thread};
    WaitForMultipleObjects(2, either, FALSE, INFINITE);
    if (unloading && WaitForSingleObject(state_->thread, 0) == WAIT_TIMEOUT)
        TerminateThread(state_->thread, 0);
    WaitForSingleObject(state_->thread, INFINITE);
    CloseHandle(state_->thread);
    CloseHandle(state_->body_done);
    state_.reset();
}

}  // namespace platform
