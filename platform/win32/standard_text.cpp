/*
 * Writes UTF-8 text to a standard stream, as UTF-16 through WriteConsoleW when the stream is a
 * console and as raw bytes otherwise, and switches stdin and stdout to binary mode.
 */
#include "platform/os/standard_text.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace platform {

void write_standard_text(std::FILE* stream, std::string_view utf8) {
    // Buffered bytes go out first, so they stay ahead of the console write.
    std::fflush(stream);
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        const std::wstring text = widen_path(utf8);
        DWORD written = 0;
        WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

void use_binary_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace platform
