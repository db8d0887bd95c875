// Recording a module's export calls as a vantrel-send script, so that a session of any host
// can be played back into a module (vantrel-send MODULE < FILE).
//
// Every call becomes one recorded line:
//
//     @SECONDS CARD LINE
//
// SECONDS is the time since the module's first init (six decimals), CARD the module's card
// identifier (field 7 of the info line), so that the two boards of one host can share a file,
// and LINE an ordinary script line: "!name" with the export's numbers ("!start 1084 0"), or the
// command line of setcommand with TAB, CR, LF and backslash written as \t, \r, \n and \\. A
// command line that itself starts with "!" is written "!setcommand LINE".
//
// The host thread pays for formatting into memory under a short lock only. A writer thread of
// the recorder puts the lines into the file a few milliseconds after the first of them came,
// whether or not another call follows; flush() and the recorder's end write the rest at once.
// The writer runs only while lines may come: the board's stop ends it (a library's thread
// keeps its library loaded on Windows, so a stopped module can be unloaded) and the next line
// starts it again.
// So a host that ends in any orderly way (the module stopped or unloaded, exit, a return from
// main) leaves every call in the file, and one that is killed loses at most the last few
// milliseconds. The file is opened for appending and each block ends with a whole line, so
// modules that record into one file interleave whole lines.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/library_thread.h"
#include "platform/os/thread_sync.h"

namespace platform {
class AppendingFile;
}

namespace vantrel {

// \t, \r, \n and \\ for TAB, CR, LF and a backslash; everything else as it is.
void append_escaped(std::string& out, std::string_view text);
// The reverse; a backslash before any other character stays as it is.
std::string unescape(std::string_view text);

struct RecordedLine {
    std::int64_t microseconds = 0;  // since init
    std::string card;
    std::string line;  // the script line, escapes undone
};
// A recorded line, or nullopt when the line is not one (does not start with "@").
std::optional<RecordedLine> parse_recorded_line(std::string_view line);

class CallRecorder {
  public:
    CallRecorder();
    ~CallRecorder();  // ends the writer and writes what is still buffered
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    // Starts recording into the file for a module with this card identifier. When the file
    // cannot be opened or the writer thread cannot be started, recording stays off and
    // nothing else changes.
    void open(const std::string& path, std::string_view card);
    bool on() const { return on_.load(std::memory_order_relaxed); }

    // One call each; the first "init" starts the clock. Never throws: a file that fails
    // turns recording off.
    void note(std::string_view name) noexcept {
        if (on()) record(name, nullptr, 0);
    }
    void note(std::string_view name, std::int32_t a) noexcept {
        if (on()) record(name, &a, 1);
    }
    void note(std::string_view name, std::int32_t a, std::int32_t b) noexcept {
        if (on()) {
            const std::int32_t numbers[2] = {a, b};
            record(name, numbers, 2);
        }
    }
    // setcommand
    void note(std::string_view name, const char* command) noexcept {
        if (on()) record_command(name, command ? command : "");
    }

    // Writes every line recorded so far and returns once they are in the file. Any thread.
    void flush() noexcept;
    // Writes every line and ends the writer thread until the next line comes.
    void end_writer() noexcept;

  private:
    using Clock = std::chrono::steady_clock;
    // Both under lines_lock_: the line's start, and its end, which tells whether the writer
    // has to be woken (the buffer was empty before).
    void begin_line(std::string_view name);
    void record(std::string_view name, const std::int32_t* numbers, int count) noexcept;
    void record_command(std::string_view name, std::string_view command) noexcept;
    void write_loop();
    // The first line into an empty buffer: wake the writer, or start it.
    void wake_writer() noexcept;
    // At the process's end, when other threads may have died holding a lock: writes what it
    // can without waiting.
    void flush_without_waiting() noexcept;
    void turn_off() noexcept;

    std::atomic<bool> on_{false};
    std::string card_;
    bool clock_started_ = false;
    Clock::time_point init_time_{};

    // The lines not yet handed to the writer, and the writer's wake-up.
    platform::Mutex lines_lock_;
    platform::ConditionVariable lines_waiting_;
    std::string pending_;
    bool ending_ = false;

    // One writer of the file at a time (the thread, flush(), the end), so blocks stay in order.
    platform::Mutex file_lock_;
    std::unique_ptr<platform::AppendingFile> file_;
    std::string writing_;

    // Keeps the writer's start and end apart.
    platform::Mutex writer_lock_;
    platform::LibraryThread writer_;  // last: it ends before the rest goes away
};

}  // namespace vantrel
