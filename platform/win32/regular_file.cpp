// Plain files read whole and replaced, on Windows. Only what the system calls a disk file on
// the open handle is read or written, so a pipe, a console or a device is refused without
// waiting on it; a folder is told apart by its attributes.
#include "platform/os/regular_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/os/descriptor_io.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

FileContents failed(ReadStatus why) {
    return {{}, why};
}

// Why a file could not be opened for reading, from the system's error and what the name is.
ReadStatus open_failure(const std::wstring& path, DWORD error) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ReadStatus::Folder;
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ReadStatus::NotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return ReadStatus::NoPermission;
        default:
            return ReadStatus::Unreadable;
    }
}

// A descriptor for the handle when it is a disk file; -1 (and the handle closed) otherwise.
int disk_file_descriptor(HANDLE file, int flags) {
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
    if (fd < 0) CloseHandle(file);
    return fd;
}

}  // namespace

FileContents read_regular_file(const std::string& path, std::size_t max_bytes, OverCap over_cap) {
    const std::wstring wide = widen_path(path);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed(open_failure(wide, GetLastError()));
    LARGE_INTEGER size{};
    const std::size_t stated = GetFileSizeEx(file, &size) && size.QuadPart > 0
                                   ? static_cast<std::size_t>(size.QuadPart)
                                   : 0;
    const int fd = disk_file_descriptor(file, _O_RDONLY);
    if (fd < 0) return failed(ReadStatus::NotRegular);
    if (over_cap == OverCap::Refuse && stated > max_bytes) {
        _close(fd);
        return failed(ReadStatus::TooLarge);
    }
    // A file longer than the cap shows itself by one byte read past it.
    const bool refuse = over_cap == OverCap::Refuse && max_bytes < SIZE_MAX;
    const std::size_t limit = refuse ? max_bytes + 1 : max_bytes;
    FileContents contents;
    contents.bytes.reserve(std::min(stated, max_bytes) + 1);
    const bool read = read_until_end(fd, limit, contents.bytes);
    _close(fd);
    if (!read) return failed(ReadStatus::Unreadable);
    if (contents.bytes.size() > max_bytes) return failed(ReadStatus::TooLarge);
    return contents;
}

bool replace_regular_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // OPEN_ALWAYS and a truncation on the open handle rather than CREATE_ALWAYS, which fails on
    // a hidden or system file unless its attributes are repeated.
    HANDLE file = CreateFileW(widen_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool emptied = GetFileType(file) == FILE_TYPE_DISK && SetEndOfFile(file);
    const int fd = disk_file_descriptor(file, _O_WRONLY);
    if (fd < 0) return false;
    const bool ok =
        emptied && write_all(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return _close(fd) == 0 && ok;
}

}  // namespace platform
