// The console program as a whole: writes and loads the embedded modules, boots the boards,
// runs the command loop on a thread of its own while the calling thread serves the exit
// window, and ends the process.
#pragma once

namespace lumadex {

// Never returns once the modules are loaded; returns the exit code when the start fails.
int run_console_program();

}  // namespace lumadex
