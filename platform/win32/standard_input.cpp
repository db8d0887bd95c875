// Looking at standard input without reading it, on Windows: a file is ready at once, a pipe
// once it holds bytes or its writer closed it, a console once a key came.
#include "platform/os/standard_input.h"

#include <windows.h>

#include <thread>

namespace platform {

bool standard_input_ready(std::chrono::milliseconds wait) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return true;
    switch (GetFileType(in)) {
        case FILE_TYPE_PIPE: {
            const auto give_up = std::chrono::steady_clock::now() + wait;
            for (;;) {
                DWORD available = 0;
                if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr)) return true;
                if (available > 0) return true;
                if (std::chrono::steady_clock::now() >= give_up) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        case FILE_TYPE_CHAR:
            return WaitForSingleObject(in, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
        default:
            return true;
    }
}

}  // namespace platform
