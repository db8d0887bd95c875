// The signals that ask a program to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT), handled on a
// thread of their own, where any clean-up may run.
#pragma once

#include <functional>

namespace platform {

// Blocks those signals in the calling thread, and so in every thread it starts afterwards,
// and starts a thread that waits for them and calls on_signal(signal number) there. Call it
// first in main(), before any other thread exists.
void watch_shutdown_signals(std::function<void(int)> on_signal);

// Ends the process as the signal would have without a handler, once the program has done its
// own clean-up: a shell then sees the program ended by that signal. Standard output and error
// are flushed first.
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace platform
