// Reading and replacing the contents of plain files. Anything that is not a plain file (a
// folder, a pipe, a device) counts as a file that cannot be opened, so that no read or write
// waits for a writer or a reader that never comes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Up to max_bytes from the start of the file; nullopt when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                           std::size_t max_bytes);

// Creates the file or replaces its contents with exactly these bytes; false on failure.
bool replace_regular_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace platform
