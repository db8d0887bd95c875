/*
 * Holds one file open for the run. take opens it locked for writing, else read-only, else creates
 * it, and reads the whole file into contents_. replace writes a temp file beside it, renames that
 * over the path, then locks the new file. The descriptor, its lock and the access kind travel
 * together, and release or destruction drops them.
 */
#include "platform/os/held_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/os/descriptor_io.h"

namespace platform {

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
        // Leaves the source NotOpen with no descriptor, so its destructor closes nothing the
        // target now owns.
        access_ = std::exchange(other.access_, Access::NotOpen);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

HeldFile HeldFile::take(const std::string& path) {
    HeldFile file;
    file.path_ = path;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        // Another holder keeps its writes; this one only reads.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            file.access_ = Access::ReadWrite;
        } else {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) file.access_ = Access::ReadOnly;
    }
    // Neither open worked, so the file is created empty, with nothing to read.
    if (fd < 0) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return file;
        ::flock(fd, LOCK_EX | LOCK_NB);
        file.access_ = Access::Created;
        file.fd_ = fd;
        return file;
    }
    // A folder under the file's name is no settings file, and none can be created there.
    struct stat state {};
    // Opening a folder for writing fails but opening it read-only succeeds, so this check is what
    // turns a folder into NotOpen.
    if (::fstat(fd, &state) != 0 || !S_ISREG(state.st_mode)) {
        ::close(fd);
        file.access_ = Access::NotOpen;
        return file;
    }
    file.fd_ = fd;
    std::vector<std::uint8_t> bytes;
    // If the read fails, the file stays held but contents_ stays empty.
    if (read_until_end(fd, SIZE_MAX, bytes)) file.contents_.assign(bytes.begin(), bytes.end());
    return file;
}

bool HeldFile::replace(std::string_view bytes) {
    if (fd_ < 0 || !writable()) return false;
    struct stat old_state {};
    // The permission bits carry over to the replacement; 0644 if fstat fails.
    const mode_t mode = ::fstat(fd_, &old_state) == 0 ? (old_state.st_mode & 07777) : 0644;

    std::string temp_path = path_ + ".XXXXXX";
    const int temp = ::mkstemp(temp_path.data());
    if (temp < 0) return false;
    const bool written = write_all(temp, bytes) && ::fchmod(temp, mode) == 0 && ::fsync(temp) == 0;
    // Closing is checked too, because a write error can first show up there. Any failure removes
    // the temp file and leaves the old file under the path.
    if (::close(temp) != 0 || !written || ::rename(temp_path.c_str(), path_.c_str()) != 0) {
        ::unlink(temp_path.c_str());
        return false;
    }
    // Keep holding the file now under the path: lock the new one before dropping the old.
    const int fresh = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fresh >= 0) {
        ::flock(fresh, LOCK_EX | LOCK_NB);
        ::close(fd_);
        fd_ = fresh;
    }
    contents_ = std::string(bytes);
    return true;
}

void HeldFile::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    access_ = Access::NotOpen;
}

}  // namespace platform
