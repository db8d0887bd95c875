/*
 * Wraps read and write on a descriptor in loops that retry after signal interruptions and short
 * transfers, so a caller gets a whole write, or everything up to the end or a cap.
 */
#include "platform/os/descriptor_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without progress.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool read_until_end(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t kChunk = 64 * 1024;
    // One read asks for at most this much, which every system's read count can express.
    constexpr std::size_t kLargestRead = std::size_t{1} << 30;
    while (bytes.size() < limit) {
        const std::size_t at = bytes.size();
        const std::size_t spare = bytes.capacity() - at;
        // Reserved capacity is filled first, then 64 KiB at a time: with 100 reserved and limit
        // 101, room is 100, then 1.
        const std::size_t room = std::min({limit - at, spare > 0 ? spare : kChunk, kLargestRead});
        bytes.resize(at + room);
        const auto n = ::read(fd, bytes.data() + at, static_cast<unsigned>(room));
        const int error = errno;
        // Trimmed to what arrived, so after a failure only real bytes remain.
        bytes.resize(at + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n < 0 && error == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
    }
    return true;
}

}  // namespace platform
