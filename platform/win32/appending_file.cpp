// A file that only ever grows, on Windows: opened for appending only, never through a
// symbolic link (a reparse point is refused), and only when it is a plain file. The file's
// folder gives it its access rights, which on Windows are the user's own under the profile.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/os/descriptor_io.h"
#include "platform/os/regular_file.h"
#include "platform/win32/wide_text.h"

namespace platform {

std::unique_ptr<AppendingFile> AppendingFile::open(const std::string& path) {
    // Appending only, with read and write sharing: both modules of one host may record into
    // one file, each open of it appending whole blocks at its current end (FILE_APPEND_DATA
    // writes always go to the end of the file).
    HANDLE file = CreateFileW(widen_path(path).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(file);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    return std::unique_ptr<AppendingFile>(new AppendingFile(fd));
}

AppendingFile::~AppendingFile() {
    _close(fd_);
}

bool AppendingFile::append(std::string_view bytes) {
    return write_all(fd_, bytes);
}

}  // namespace platform
