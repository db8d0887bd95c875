// The link to the outside compiler kept running in standby mode: starting it and the
// handshake (banner, "READY"), the request lines, one answer line per poll, whether it is
// alive, restarting it.
//
// A compiler that stops talking must not hold the IDE for ever: the handshake reads and an
// incomplete answer line give up after `timeout`.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "apps/quillon/answer_reader.h"
#include "apps/quillon/compiler_answers.h"
#include "platform/os/child_process.h"

namespace quillon {

// What the link asks of the window around it.
class CompilerLinkEvents {
  public:
    virtual ~CompilerLinkEvents() = default;
    virtual void set_title(const std::string& title) = 0;
    virtual void set_compiler_status(const std::string& text) = 0;
    virtual void show_box(const std::string& caption, const std::string& text, BoxKind kind) = 0;
    // The compiler reported "SUCCESS" (after the status text was set).
    virtual void compiled() = 0;
    // The compiler's answers now come through this waitable (the pipe's descriptor on Linux,
    // an event on Windows); kNoWaitable before the process that had it goes away. An event
    // loop watches it to wake when answers come.
    virtual void answers_from(platform::Waitable /*answers*/) {}
};

// The compiler's program, its arguments and working directory, from the compiler path
// (Windows-1252, as the preferences file keeps it); the command's paths are the platform's.
platform::Command compiler_command(std::string_view compiler_path);
// The command line as text: the path in double quotes (unless it starts with one), "/STANDBY".
std::string compiler_command_line(std::string_view compiler_path);

inline constexpr std::string_view kStartError =
    "Der Compiler konnte nicht gestartet werden\r\nBitte pr\xFC"
    "ffen sie die Einstellungen";
inline constexpr std::string_view kSilentCompiler =
    "Der Compiler hat nicht rechtzeitig geantwortet";
inline constexpr std::string_view kCrashText =
    "Der Compiler scheint abgest\xFCrzt oder unerwartet beendet worden zu sein.\r\nEr wird "
    "neu gestartet";

class CompilerLink {
  public:
    explicit CompilerLink(CompilerLinkEvents& events,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));
    ~CompilerLink();

    // Starts the compiler and does the handshake; a previous process is dropped.
    void start(const std::string& compiler_path);
    // Ends the running compiler at once, then starts it again.
    void restart(const std::string& compiler_path);
    // A process exists and runs, or still has answer bytes waiting.
    bool alive();
    bool has_process() const { return process_ != nullptr; }
    // Sends one line (LF added); failures are ignored.
    void send_line(std::string_view line);
    // Handles at most one waiting answer line.
    void poll();
    // A complete answer line is already taken from the pipe and waits for a poll: the pipe
    // will not signal it again.
    bool line_waiting() const { return reader_.line_ready(); }
    // More answers can still arrive through the pipe (a process exists and its output has
    // not ended).
    bool answers_may_come();

  private:
    class Pipe;
    // Tells the events first, so that nothing watches a closed waitable.
    void drop_process();

    CompilerLinkEvents& events_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<platform::ChildProcess> process_;
    std::unique_ptr<Pipe> pipe_;
    AnswerReader reader_;
};

}  // namespace quillon
