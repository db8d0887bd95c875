#include "platform/win32/standard_streams.h"

#include <windows.h>

#include <cstdio>

namespace platform {
namespace {

struct Stream {
    DWORD id;
    FILE* file;
};

// A handle the process can write to: a pipe, a file, a console.
bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void reach_standard_streams() {
    const Stream outputs[] = {{STD_OUTPUT_HANDLE, stdout}, {STD_ERROR_HANDLE, stderr}};
    bool missing = false;
    for (const Stream& stream : outputs) missing |= !usable(GetStdHandle(stream.id));
    // Started with its handles (a test's pipes, a redirection), or started with none from a
    // window (Explorer, the Start menu): nothing to attach to then, and no console is made.
    if (!missing || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    for (const Stream& stream : outputs) {
        if (usable(GetStdHandle(stream.id))) continue;
        // The C library's stream and the system's handle both point at the console now.
        if (!std::freopen("CONOUT$", "w", stream.file)) continue;
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) SetStdHandle(stream.id, console);
    }
}

}  // namespace platform
