// The display thread's thread on Windows, made with CreateThread.
//
// The thread holds a reference to the library that holds its code, taken before it starts and
// dropped by FreeLibraryAndExitThread as its very last step, so the library stays mapped for as
// long as any of its code runs on the thread, whatever the host does meanwhile. The end of the
// body is signalled separately, and that is what join waits for: the thread's own end still has
// to tell every library, under the loader lock. A host that unloads the library while the
// thread runs only drops its own reference: the library, its thread and its window stay until
// the process ends.
#include "platform/os/library_thread.h"

#include <windows.h>

#include <atomic>
#include <system_error>

namespace platform {
namespace {

std::atomic<bool> process_ends{false};

}  // namespace

struct LibraryThread::State {
    std::function<void()> body;
    HMODULE library = nullptr;  // the thread's own reference, dropped as it exits
    HANDLE body_done = nullptr;
    HANDLE thread = nullptr;
};

namespace {

DWORD WINAPI thread_main(void* argument) {
    auto* state = static_cast<LibraryThread::State*>(argument);
    const HMODULE library = state->library;
    state->body();
    // The windows go with the thread that made them, while its library's code is still there.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            DestroyWindow(window);
            return TRUE;
        },
        0);
    // From here on the state is the joiner's, and nothing of the library runs any more.
    SetEvent(state->body_done);
    // A thread that runs a library's code ends with FreeLibraryAndExitThread, which drops its
    // reference and exits without returning into the library.
    FreeLibraryAndExitThread(library, 0);
}

}  // namespace

LibraryThread::LibraryThread(std::function<void()> body) : state_(new State) {
    state_->body = std::move(body);
    // The reference is taken here, before the thread starts (GetModuleHandleExW with
    // GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS): an unload between CreateThread and the thread's
    // first step must not unmap its code.
    DWORD error = 0;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&thread_main), &state_->library))
        error = GetLastError();
    else if (!(state_->body_done = CreateEventW(nullptr, TRUE, FALSE, nullptr)))
        error = GetLastError();
    else if (!(state_->thread = CreateThread(nullptr, 0, thread_main, state_.get(), 0, nullptr)))
        error = GetLastError();
    if (error) {
        if (state_->body_done) CloseHandle(state_->body_done);
        if (state_->library) FreeLibrary(state_->library);
        state_.reset();
        throw std::system_error(static_cast<int>(error), std::system_category(), "CreateThread");
    }
}

bool LibraryThread::process_ending() {
    return process_ends.load(std::memory_order_acquire);
}

void LibraryThread::StateDeleter::operator()(State* state) const {
    delete state;
}

void LibraryThread::join() {
    if (!state_) return;
    if (process_ending()) {
        abandon();
        return;
    }
    // Only the body is waited for, never the thread's exit, which needs the loader lock (DllMain:
    // do not wait for a thread's end under the loader lock). The
    // hosts' calls (stop, a second start) do not hold it, and the library's own unload, which
    // does, cannot come while the thread still holds its reference.
    WaitForSingleObject(state_->body_done, INFINITE);
    CloseHandle(state_->thread);
    CloseHandle(state_->body_done);
    state_.reset();
}

void LibraryThread::abandon() {
    // At the process's end the system has ended the thread already, perhaps inside the body
    // holding a lock: nothing is waited for and nothing is freed (DllMain: at process exit, do
    // no clean-up that waits for threads).
    (void)state_.release();
}

}  // namespace platform

// The library's entry point, called by the C runtime's own before the library's static
// destructors run. Loading, unloading and threads need nothing here; it only learns from a
// non-null reserved argument at DLL_PROCESS_DETACH that the whole process is ending.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved)
        platform::process_ends.store(true, std::memory_order_release);
    return TRUE;
}
