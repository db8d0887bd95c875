// Child processes: a program started with its standard input and output on pipes (the IDE's
// compiler), a program started and left alone (a built program), and a program started and
// waited for (the debugger). Programs are started directly from a path and an argument
// list; no shell ever sees them.
//
// On Windows the command line is built so that the child's parser gives back every argument
// whole, the piped child runs hidden (no console window) in a job of its own, and each pipe
// end the caller keeps is not inheritable.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Command {
    std::string program;                 // path of the program file
    std::vector<std::string> arguments;  // without the program itself
    std::string working_directory;       // empty: the current directory
};

// What an event loop waits on to wake when a piped child's output has something for
// read_some (bytes, or its end); it stays ready while that is so, as a level, not an edge.
// On Linux the pipe's read descriptor (poll, Fl::add_fd); on Windows a manual-reset event's
// HANDLE, for WaitForMultipleObjects or MsgWaitForMultipleObjects together with the message
// queue. Owned by the child process: valid until terminate() or its destruction.
using Waitable = std::intptr_t;
inline constexpr Waitable kNoWaitable = -1;

class ChildProcess {
  public:
    // Starts `command` with standard input and output each on a new pipe; our pipe ends are
    // close-on-exec (on Windows not inheritable), so no other child inherits them. Standard
    // error stays the caller's.
    // Null when the program cannot be started.
    static std::unique_ptr<ChildProcess> start_piped(const Command& command);

    // Closes our pipe ends; the process keeps running and is not waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int id() const { return pid_; }
    // False once the process has ended.
    bool running();
    // Waits at most `timeout` for the process to end. Its exit code, or 128 plus the signal's
    // number when a signal ended it (as a shell tells it); nullopt when it still runs then.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
    // Bytes waiting in the output pipe, without blocking.
    size_t bytes_waiting();
    // The output pipe's waitable for an event loop (ready when bytes wait or the output has
    // ended); kNoWaitable once terminated.
    Waitable output_waitable() const;
    // The output has ended and everything in the pipe has been read, without blocking.
    bool output_ended();
    // Reads what is there, waiting at most `timeout` for the first byte. The count read;
    // 0 when the output has ended; -1 when nothing came in time.
    long read_some(char* buffer, size_t size, std::chrono::milliseconds timeout);
    // Writes all bytes to the input pipe; false when the pipe is closed or broken.
    bool write(std::string_view bytes);
    // Closes the input pipe: the process reads the end of its input.
    void close_input();
    // Ends the process at once and collects it: SIGKILL on Linux; on Windows its job is
    // ended, so programs it started itself (an assembler, a linker) end with it, and the exit
    // code is Linux's for SIGKILL (137), so callers read one value for "ended by us".
    void terminate();

  private:
    struct Handles;  // Windows: the process, its job, the pipes and the pending read
    ChildProcess();
    // Collects the process if it has ended, without blocking; true once it has.
    bool collect();

    int pid_ = -1;
    int input_fd_ = -1;   // our end of the child's standard input
    int output_fd_ = -1;  // our end of the child's standard output
    bool ended_ = false;
    std::optional<int> exit_code_;      // once collected; none when collected by another waiter
    std::unique_ptr<Handles> handles_;  // null on Linux
};

// Starts `command` without pipes and does not wait for it. False when it cannot be started.
// (On Windows these two children inherit no handle and show their windows.)
bool start_detached(const Command& command);

// Starts `command` without pipes and waits for its end. False when it cannot be started.
bool run_and_wait(const Command& command);

// Runs `command` in place of this process (same process id, same standard descriptors);
// returns only when it cannot be started, with the reason in `error`. Linux only: Windows
// has no such call.
void replace_process(const Command& command, std::string* error);

}  // namespace platform
