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
// The host thread pays for formatting into memory only; the lines reach the file in blocks, at
// the latest a tenth of a second after an earlier one, and when the module goes away.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
    ~CallRecorder();  // writes what is still buffered
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    // Starts recording into the file for a module with this card identifier. When the file
    // cannot be opened, recording stays off and nothing else changes.
    void open(const std::string& path, std::string_view card);
    bool on() const { return file_ != nullptr; }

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

    // Writes the buffered lines now.
    void flush() noexcept;

  private:
    using Clock = std::chrono::steady_clock;
    void begin_line(std::string_view name);
    void end_line();
    void record(std::string_view name, const std::int32_t* numbers, int count) noexcept;
    void record_command(std::string_view name, std::string_view command) noexcept;
    void turn_off() noexcept;

    std::unique_ptr<platform::AppendingFile> file_;
    std::string card_;
    std::string buffer_;
    bool clock_started_ = false;
    Clock::time_point init_time_{};
    Clock::time_point now_{};
    Clock::time_point last_write_{};
};

}  // namespace vantrel
