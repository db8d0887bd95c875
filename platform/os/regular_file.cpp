#include "platform/os/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/descriptor_io.h"

namespace platform {

namespace {

// Opens without waiting (a pipe would block) and keeps the descriptor only for a plain file.
int open_regular(const std::string& path, int flags, mode_t mode = 0) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                           std::size_t max_bytes) {
    const int fd = open_regular(path, O_RDONLY);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(max_bytes);
    std::size_t got = 0;
    while (got < max_bytes) {
        const ssize_t n = ::read(fd, bytes.data() + got, max_bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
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
    // Writes may wait for the disk like any plain file's; only the open had to be non-blocking.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<AppendingFile>(new AppendingFile(fd));
}

AppendingFile::~AppendingFile() {
    ::close(fd_);
}

bool AppendingFile::append(std::string_view bytes) {
    return write_all(fd_, bytes);
}

}  // namespace platform
