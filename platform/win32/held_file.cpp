// A held file on Windows. The share mode is the lock: the holder opens with write access and
// shares reading only, so every other writer's open fails while readers still get in (a
// second holder becomes a reader).
//
// The new contents go into a temporary file in the same folder, flushed to the disk, which
// MoveFileExW then puts in the old file's place (one rename within the volume, written
// through), so a crash leaves the old file or the new one. A name that is open cannot be
// renamed over (the system refuses it even when deletion is shared: the old file would stay
// behind, pending, under that name), and ReplaceFileW refuses an open file as well; so the
// held handle is closed for the rename and the new file opened the same way at once. A
// writer that opens the file in that moment keeps it: this holder then reads on, as a second
// holder does.
#include "platform/os/held_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/os/descriptor_io.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// Held for writing: others may read it, not write it.
constexpr DWORD kHolderShares = FILE_SHARE_READ;
// Read only: a holder's writes and renames stay possible.
constexpr DWORD kReaderShares = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A descriptor for a disk file's handle; -1 (the handle closed) for anything else, or when
// the open failed.
int descriptor_of(HANDLE file, int flags) {
    if (file == INVALID_HANDLE_VALUE) return -1;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
    if (fd < 0) CloseHandle(file);
    return fd;
}

int open_held(const std::wstring& path, DWORD disposition) {
    return descriptor_of(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kHolderShares,
                                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr),
                         _O_RDWR);
}

// The folder part of a wide path, "." when there is none.
std::wstring folder_of(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return L".";
    return path.substr(0, separator + 1);
}

}  // namespace

HeldFile::~HeldFile() {
    release();
}

HeldFile::HeldFile(HeldFile&& other) noexcept {
    *this = std::move(other);
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        contents_ = std::move(other.contents_);
        access_ = std::exchange(other.access_, Access::NotOpen);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

HeldFile HeldFile::take(const std::string& path) {
    HeldFile file;
    file.path_ = path;
    const std::wstring wide = widen_path(path);
    // A folder under the file's name is no settings file, and none can be created there.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return file;

    // A file marked read-only is not written, as the system refuses it (Wine run by root
    // would open it all the same).
    const bool marked_read_only =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    int fd = marked_read_only ? -1 : open_held(wide, OPEN_EXISTING);
    if (fd >= 0) file.access_ = Access::ReadWrite;
    if (fd < 0) {
        // Another holder, or no right to write (the root of the system drive, usually).
        fd = descriptor_of(CreateFileW(wide.c_str(), GENERIC_READ, kReaderShares, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                           _O_RDONLY);
        if (fd >= 0) file.access_ = Access::ReadOnly;
    }
    if (fd < 0) {
        fd = open_held(wide, CREATE_ALWAYS);
        if (fd < 0) return file;
        file.access_ = Access::Created;
        file.fd_ = fd;
        return file;
    }
    file.fd_ = fd;
    std::vector<std::uint8_t> bytes;
    if (read_until_end(fd, SIZE_MAX, bytes)) file.contents_.assign(bytes.begin(), bytes.end());
    return file;
}

bool HeldFile::replace(std::string_view bytes) {
    if (fd_ < 0 || !writable()) return false;
    const std::wstring wide = widen_path(path_);
    wchar_t temp_path[MAX_PATH + 1];
    // Creates the file empty under a name no other file has, beside the held one.
    if (!GetTempFileNameW(folder_of(wide).c_str(), L"new", 0, temp_path)) return false;
    const int temp = descriptor_of(CreateFileW(temp_path, GENERIC_WRITE, 0, nullptr,
                                               TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                                   _O_WRONLY);
    const bool written = temp >= 0 && write_all(temp, bytes) &&
                         FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(temp))) != 0;
    if (temp >= 0) _close(temp);
    if (!written) {
        DeleteFileW(temp_path);
        return false;
    }
    _close(fd_);
    const bool moved =
        MoveFileExW(temp_path, wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved) DeleteFileW(temp_path);
    // Held again: the new file, or the old one when it stayed.
    fd_ = open_held(wide, OPEN_EXISTING);
    if (fd_ < 0) access_ = Access::ReadOnly;
    if (!moved) return false;
    contents_ = std::string(bytes);
    return true;
}

void HeldFile::release() {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
    access_ = Access::NotOpen;
}

}  // namespace platform
