// The signals that ask a program to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT), handled on a
// thread of their own, where any clean-up may run.
#pragma once

#include <functional>

namespace platform {

// Blocks those signals in the calling thread, and so in every thread it starts afterwards,
// and starts a thread that waits for them and calls on_signal(signal number) there. Call it
// first in main(), before any other thread exists.
void watch_shutdown_signals(std::function<void(int)> on_signal);

}  // namespace platform
