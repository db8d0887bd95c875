// Sleeping until a point in time, as exactly as the system allows: playback keeps a schedule
// over thousands of short pauses, so no wake-up may be rounded to the system's timer tick.
#pragma once

#include <chrono>

namespace platform {

// Returns at `until` or as soon after it as the system wakes the thread; at once when it has
// passed.
void sleep_until(std::chrono::steady_clock::time_point until);

}  // namespace platform
