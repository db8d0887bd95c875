// Whole reads and writes on an open file descriptor (a file, a pipe), going on after
// interrupted and short reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// Writes every byte; false as soon as a write fails.
bool write_all(int fd, std::string_view bytes);

// Appends to `bytes` what the descriptor gives until its end, or until `bytes` holds `limit`
// bytes; false as soon as a read fails (what came before stays in `bytes`). Room reserved in
// `bytes` beforehand is filled first, so a caller that knows the size reads in one go.
bool read_until_end(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes);

}  // namespace platform
