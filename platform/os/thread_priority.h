// The board modules' 1..32 thread-priority scale and how it maps onto Linux.
#pragma once

namespace platform {

// The scale value that a priority p reads back as: 1, 8, 16, 24, 31 or 32
// (0 keeps the current value, so it maps to itself).
int priority_read_back(int p);

// The kernel id of the calling thread, for set_thread_priority().
int current_thread_id();

// Applies a read-back value (1..32) to a thread as far as Linux allows: its nice value.
// Raising above normal needs privileges; without them the thread stays at normal.
void set_thread_priority(int thread_id, int level);

}  // namespace platform
