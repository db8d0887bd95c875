// Reading, replacing and appending to plain files. Anything that is not a plain file (a
// folder, a pipe, a device, a socket) is refused, so that no read or write waits for a writer
// or a reader that never comes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether a plain file was read, and why not.
enum class ReadStatus {
    Read,
    NotFound,      // nothing under the name, or a folder on the way is missing
    Folder,        // the name is a folder
    NotRegular,    // a pipe, a device or a socket: refused without waiting on it
    TooLarge,      // longer than the caller allows
    NoPermission,  // the user may not read it (or a folder on the way)
    Unreadable,    // the system failed while opening or reading
};

// What a file longer than the cap gives.
enum class OverCap {
    Refuse,     // nothing: the read fails with TooLarge
    KeepFirst,  // its first max_bytes; the rest is never read
};

// A file's bytes, or why there are none.
struct FileContents {
    std::vector<std::uint8_t> bytes;  // empty unless the read succeeded
    ReadStatus status = ReadStatus::Read;
    explicit operator bool() const { return status == ReadStatus::Read; }
};

// The bytes of a plain file, up to max_bytes. The open never waits (a pipe with no writer,
// a device), and only what fstat calls a plain file on the open descriptor is read, so a name
// swapped between a check and the read cannot slip anything else in. The file is read until
// its end rather than by its stated size: /proc files state 0 and still have contents.
FileContents read_regular_file(const std::string& path, std::size_t max_bytes,
                               OverCap over_cap = OverCap::Refuse);

// Creates the file or replaces its contents with exactly these bytes; false on failure.
bool replace_regular_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A file that only ever grows, such as a record of calls. It is opened for appending only, so
// nothing already in it is overwritten; created owner-only (mode 0600), since what it records
// is the user's own; and never through a symbolic link, so that nobody can point it at a file
// of the user's that it must not touch.
class AppendingFile {
  public:
    // nullptr when the file cannot be opened or created, is a symbolic link or no plain file.
    static std::unique_ptr<AppendingFile> open(const std::string& path);
    ~AppendingFile();
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;

    // Appends all the bytes; false when they could not all be written.
    bool append(std::string_view bytes);

  private:
    explicit AppendingFile(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace platform
