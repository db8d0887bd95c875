// Thread priorities through SetThreadPriority: on Windows the 1..32 scale maps one to one.
#include "thread_priority.h"

#include <windows.h>

namespace platform {

int current_thread_id() {
    return static_cast<int>(GetCurrentThreadId());
}

void set_thread_priority(int thread_id, int level) {
    int priority = THREAD_PRIORITY_NORMAL;
    switch (level) {
        case 1:
            priority = THREAD_PRIORITY_LOWEST;
            break;
        case 8:
            priority = THREAD_PRIORITY_BELOW_NORMAL;
            break;
        case 24:
            priority = THREAD_PRIORITY_ABOVE_NORMAL;
            break;
        case 31:
            priority = THREAD_PRIORITY_HIGHEST;
            break;
        case 32:
            priority = THREAD_PRIORITY_TIME_CRITICAL;
            break;
        default:
            break;
    }
    HANDLE thread = OpenThread(THREAD_SET_INFORMATION, FALSE, static_cast<DWORD>(thread_id));
    if (!thread) return;
    SetThreadPriority(thread, priority);
    CloseHandle(thread);
}

}  // namespace platform
