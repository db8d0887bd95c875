// Windows: the console's control events (Ctrl+C, Ctrl+Break, the console closed) and the end
// of the user's session stand for the ending signals. The console's events come on a thread
// that Windows starts for its handler. A program that has windows, as every program of the
// family has, hears of a logoff or shutdown only as a window: the system sends
// WM_QUERYENDSESSION and WM_ENDSESSION to every top-level window and never calls the console
// handler for them (and a window program has no console at all). A hidden top-level window on
// a thread of its own takes those messages.
#include "platform/os/shutdown_signals.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/win32/window_class.h"

namespace platform {
namespace {

// What a process ended by Ctrl+C reports as its exit code.
constexpr UINT kEndedByControlC = 0xC000013A;
constexpr wchar_t kSessionClassName[] = L"VantrelSessionEnd";

std::function<void(int)>* watcher = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    if (!watcher) return FALSE;
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            (*watcher)(SIGINT);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            (*watcher)(SIGTERM);
            return TRUE;
        default:
            return FALSE;
    }
}

LRESULT CALLBACK on_session_message(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_QUERYENDSESSION:
            // Nothing here is worth keeping the session for; the ending comes with
            // WM_ENDSESSION, once every program has agreed.
            return TRUE;
        case WM_ENDSESSION:
            if (w && watcher) {
                (*watcher)(SIGTERM);
                // The system may end the process as soon as this message is answered, so it
                // is not: the program's own ordered end (which the watcher has set going or
                // has done) ends this thread with the process.
                for (;;) Sleep(INFINITE);
            }
            return 0;
        default:
            return DefWindowProcW(window, message, w, l);
    }
}

void serve_session_window() {
    const WindowClass session_class(kSessionClassName, on_session_message);
    // Top-level, never shown: the messages of the session's end go to every top-level window,
    // hidden ones too, but not to message-only windows.
    const HWND window = CreateWindowExW(0, kSessionClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0,
                                        nullptr, nullptr, session_class.instance(), nullptr);
    if (!window) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

}  // namespace

void watch_shutdown_signals(std::function<void(int)> on_signal) {
    watcher = new std::function<void(int)>(std::move(on_signal));  // for the process's life
    SetConsoleCtrlHandler(on_console_event, TRUE);
    std::thread(serve_session_window).detach();
}

void end_by_signal(int) {
    std::fflush(nullptr);
    ExitProcess(kEndedByControlC);
}

}  // namespace platform
