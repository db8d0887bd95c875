// Whole writes on an open file descriptor (a file, a pipe), going on after interrupted and
// short writes.
#pragma once

#include <string_view>

namespace platform {

// Writes every byte; false as soon as a write fails.
bool write_all(int fd, std::string_view bytes);

}  // namespace platform
