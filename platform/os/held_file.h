// A settings file held open for a program's whole run: read once when it is taken, kept
// from other writers by an advisory lock, and replaced as a whole when it is written back.
//
// Writing back never changes the old file in place: the new contents go into a file beside
// it, which is then renamed over it, so a crash or a full disk leaves either the old file
// or the new one, never a half-written one.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class HeldFile {
  public:
    enum class Access {
        NotOpen,    // neither opened nor created
        ReadWrite,  // opened for writing, others kept out
        ReadOnly,   // readable only (no write permission, or another writer holds it)
        Created,    // did not exist or could not be opened: created empty, writable
    };

    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;

    // Opens for reading and writing under an exclusive lock, else read-only, else creates
    // the file empty (mode 0644 less the umask).
    static HeldFile take(const std::string& path);

    Access access() const { return access_; }
    bool writable() const { return access_ == Access::ReadWrite || access_ == Access::Created; }
    // The bytes the file held when it was taken.
    const std::string& contents() const { return contents_; }

    // Replaces the file with `bytes` (beside and rename). False when the file is read-only,
    // released, or the new file could not be written completely; the old one then stays.
    bool replace(std::string_view bytes);

    // Drops the lock and the handle; the file stays on disk.
    void release();

  private:
    std::string path_;
    std::string contents_;
    Access access_ = Access::NotOpen;
    int fd_ = -1;
};

}  // namespace platform
