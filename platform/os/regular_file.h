// Reading, replacing and appending to plain files. Anything that is not a plain file (a
// folder, a pipe, a device) counts as a file that cannot be opened, so that no read or write
// waits for a writer or a reader that never comes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Up to max_bytes from the start of the file; nullopt when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                           std::size_t max_bytes);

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
