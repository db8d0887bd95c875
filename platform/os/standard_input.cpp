/*
 * Polls descriptor 0 for readability; an interrupted poll starts over with the whole wait.
 */
#include "platform/os/standard_input.h"

#include <poll.h>

#include <cerrno>

namespace platform {

bool standard_input_ready(std::chrono::milliseconds wait) {
    pollfd p{0, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, static_cast<int>(wait.count()));
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

}  // namespace platform
