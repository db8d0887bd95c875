// Windows: the console's control events (Ctrl+C, Ctrl+Break, the console closed, logoff,
// shutdown) stand for the ending signals; Windows calls the handler on a thread of its own.
#include "platform/os/shutdown_signals.h"

#include <windows.h>

#include <csignal>
#include <cstdio>

namespace platform {
namespace {

// What a process ended by Ctrl+C reports as its exit code.
constexpr UINT kEndedByControlC = 0xC000013A;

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

}  // namespace

void watch_shutdown_signals(std::function<void(int)> on_signal) {
    watcher = new std::function<void(int)>(std::move(on_signal));  // for the process's life
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void end_by_signal(int) {
    std::fflush(nullptr);
    ExitProcess(kEndedByControlC);
}

}  // namespace platform
