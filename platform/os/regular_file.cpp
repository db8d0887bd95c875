#include "platform/os/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/os/descriptor_io.h"

namespace platform {

namespace {

// Opens without waiting (a pipe would block) and keeps the descriptor only for a plain file;
// -1 otherwise, with errno EISDIR for a folder and ENXIO when the name is something else. Reads and
// writes of a plain file may then wait for the disk like any other's.
int open_regular(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    const int error = ::fstat(fd, &st) != 0 ? errno
                      : S_ISREG(st.st_mode) ? 0
                      : S_ISDIR(st.st_mode) ? EISDIR
                                            : ENXIO;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

FileContents failed(ReadStatus why) {
    return {{}, why};
}

}  // namespace

FileContents read_regular_file(const std::string& path, std::size_t max_bytes, OverCap over_cap) {
    const int fd = open_regular(path, O_RDONLY);
    if (fd < 0) {
        // A socket cannot be opened at all (ENXIO); a folder or a pipe is refused after fstat.
        if (errno == ENOENT || errno == ENOTDIR) return failed(ReadStatus::NotFound);
        if (errno == EISDIR) return failed(ReadStatus::Folder);
        if (errno == ENXIO) return failed(ReadStatus::NotRegular);
        if (errno == EACCES || errno == EPERM) return failed(ReadStatus::NoPermission);
        return failed(ReadStatus::Unreadable);
    }
    struct stat st {};
    ::fstat(fd, &st);
    const std::size_t stated = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    if (over_cap == OverCap::Refuse && stated > max_bytes) {
        ::close(fd);
        return failed(ReadStatus::TooLarge);
    }
    // A file longer than the cap shows itself by one byte read past it.
    const bool refuse = over_cap == OverCap::Refuse && max_bytes < SIZE_MAX;
    const std::size_t limit = refuse ? max_bytes + 1 : max_bytes;
    FileContents contents;
    // Room for the stated size and one byte more, so the read that finds the end needs none.
    contents.bytes.reserve(std::min(stated, max_bytes) + 1);
    const bool read = read_until_end(fd, limit, contents.bytes);
    ::close(fd);
    if (!read) return failed(ReadStatus::Unreadable);
    if (contents.bytes.size() > max_bytes) return failed(ReadStatus::TooLarge);
    return contents;
}

bool replace_regular_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = open_regular(path, O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return false;
    const bool ok = ::ftruncate(fd, 0) == 0 &&
                    write_all(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return ::close(fd) == 0 && ok;
}

std::unique_ptr<AppendingFile> AppendingFile::open(const std::string& path) {
    const int fd = open_regular(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    return std::unique_ptr<AppendingFile>(new AppendingFile(fd));
}

AppendingFile::~AppendingFile() {
    ::close(fd_);
}

bool AppendingFile::append(std::string_view bytes) {
    return write_all(fd_, bytes);
}

}  // namespace platform
