// Looking at standard input without reading it.
#pragma once

#include <chrono>

namespace platform {

// Whether reading standard input would return at once (bytes, or the end) within the wait: at
// once for a file, for a pipe or terminal once something was written or it was closed.
bool standard_input_ready(std::chrono::milliseconds wait);

}  // namespace platform
