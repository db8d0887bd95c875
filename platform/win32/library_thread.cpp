// The display thread's thread on Windows, made with CreateThread.
//
// A thread's start and its normal end (ExitThread) take the loader lock to tell every library.
// When a host unloads a module whose display still runs, the unloading thread holds that lock
// and waits in the module's clean-up for the display thread: waiting for its end would wait
// forever. So the body's end is signalled separately. Once the body has returned and the
// thread's windows are destroyed, the thread runs nothing of the library any more; a waiter
// that holds the loader lock then ends it outright, any other lets it end normally.
#include "platform/os/library_thread.h"

#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <system_error>

namespace platform {
namespace {

constexpr DWORD kLoaderPatienceMs = 5000;

// Whether the calling thread is inside the loader: loading or unloading a library, whose
// entry point and static constructors and destructors run under the loader lock. The lock is
// the one the process environment block names (at the same place on every 64-bit Windows).
// Reading the thread's own block through the gs segment looks to the compiler like a read at
// address 0.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
bool holds_loader_lock() {
    constexpr size_t kLoaderLockOffset = 0x110;
    const auto* peb =
        reinterpret_cast<const unsigned char*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    const auto* lock = *reinterpret_cast<RTL_CRITICAL_SECTION* const*>(peb + kLoaderLockOffset);
    return lock && static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(lock->OwningThread)) ==
                       GetCurrentThreadId();
}
#pragma GCC diagnostic pop

}  // namespace

struct LibraryThread::State {
    std::function<void()> body;
    std::atomic<bool> body_started{false};
    HANDLE body_done = nullptr;
    HANDLE thread = nullptr;
};

namespace {

DWORD WINAPI thread_main(void* argument) {
    auto* state = static_cast<LibraryThread::State*>(argument);
    state->body_started = true;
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

LibraryThread::LibraryThread(std::function<void()> body) : state_(new State) {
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

bool LibraryThread::may_wait_for_start() {
    return !holds_loader_lock();
}

void LibraryThread::StateDeleter::operator()(State* state) const {
    delete state;
}

void LibraryThread::join() {
    if (!state_) return;
    // At the process's end Windows has ended the thread already: its handle is signalled.
    HANDLE either[] = {state_->body_done, state_->thread};
    const bool in_loader = holds_loader_lock();
    if (!in_loader) {
        WaitForMultipleObjects(2, either, FALSE, INFINITE);
    } else if (state_->body_started) {
        // The body ends on its own; only a body that itself waits for the loader lock (the
        // window system loading a library) never does, and is ended after a while.
        WaitForMultipleObjects(2, either, FALSE, kLoaderPatienceMs);
    }
    // A thread that has not begun its body waits for the loader lock to begin: it never will
    // while this thread holds it, and has nothing of the library's yet.
    if (in_loader && WaitForSingleObject(state_->thread, 0) == WAIT_TIMEOUT)
        TerminateThread(state_->thread, 0);
    WaitForSingleObject(state_->thread, INFINITE);
    CloseHandle(state_->thread);
    CloseHandle(state_->body_done);
    state_.reset();
}

}  // namespace platform
