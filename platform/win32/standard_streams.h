// Where a program's standard streams go on Windows. A program built for the window subsystem
// gets no console of its own, so that none flashes up when it is started from the Start menu
// or Explorer; what it writes (--help, --version, error lines) must still reach whoever
// started it from a command line.
#pragma once

namespace platform {

// Keeps the standard handles the process was started with (pipes, files, a console it
// inherited) and, for output and error only where there is none, attaches to the console of
// the parent process, if it has one, and writes there. A console program has its handles
// already, so this changes nothing for it. Called once by the program's entry, before
// anything is written.
void reach_standard_streams();

}  // namespace platform
