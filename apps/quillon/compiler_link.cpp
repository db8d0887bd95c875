/*
 * Runs the compiler as a piped child process and talks to it line by line. Pipe adapts the
 * ChildProcess to the ByteSource that AnswerReader reads, so pipe_ is created after process_ and
 * dropped with it. start reads the banner and READY through the same reader that poll uses later.
 * Every visible effect goes out through CompilerLinkEvents.
 */
#include "apps/quillon/compiler_link.h"

#include "apps/quillon/drive_paths.h"
#include "apps/quillon/protocol_line.h"

namespace quillon {

class CompilerLink::Pipe : public ByteSource {
  public:
    explicit Pipe(platform::ChildProcess& process) : process_(process) {}
    size_t bytes_waiting() override { return process_.bytes_waiting(); }
    long read_some(char* buffer, size_t size, std::chrono::milliseconds timeout) override {
        return process_.read_some(buffer, size, timeout);
    }

  private:
    platform::ChildProcess& process_;
};

namespace {

// The path as the command line rule reads it: a leading quote skipped, a "|" ends it.
std::string_view bare_path(std::string_view path) {
    // Example: a path in quotes followed by |x loses its leading quote, ends at the bar, then
    // loses its trailing quote.
    if (!path.empty() && path[0] == '"') path.remove_prefix(1);
    path = path.substr(0, path.find('|'));
    if (!path.empty() && path.back() == '"') path.remove_suffix(1);
    return path;
}

}  // namespace

std::string compiler_command_line(std::string_view compiler_path) {
    std::string line(compiler_path);
    // A path that already starts with a quote is kept as it is, even without a closing quote.
    if (line.empty() || line[0] != '"') line = "\"" + line + "\"";
    return line + " /STANDBY";
}

platform::Command compiler_command(std::string_view compiler_path) {
    const std::string program = platform_path(bare_path(compiler_path));
    return {program, {"/STANDBY"}, folder_of(program)};
}

CompilerLink::CompilerLink(CompilerLinkEvents& events, std::chrono::milliseconds timeout)
    : events_(events), timeout_(timeout) {}

CompilerLink::~CompilerLink() = default;

void CompilerLink::drop_process() {
    // The events hear kNoWaitable only when a process exists, and they hear it before the pipe and
    // process are destroyed.
    if (process_) events_.answers_from(platform::kNoWaitable);
    pipe_.reset();
    process_.reset();
}

void CompilerLink::start(const std::string& compiler_path) {
    drop_process();
    // A fresh reader drops any carry-over and pending CR left from the previous process.
    reader_ = AnswerReader();
    process_ = platform::ChildProcess::start_piped(compiler_command(compiler_path));
    if (!process_) {
        events_.show_box("Fehler", std::string(kStartError), BoxKind::Error);
        return;
    }
    pipe_ = std::make_unique<Pipe>(*process_);
    events_.answers_from(process_->output_waitable());

    const AnswerReader::Result banner = reader_.read_line(*pipe_, timeout_);
    // The title is set from the banner's third field before the banner's outcome is checked.
    events_.set_title(field(banner.line, 3));
    if (banner.outcome == AnswerReader::Outcome::TimedOut) {
        events_.show_box("Fehler", std::string(kStartError) + "\r\n" + std::string(kSilentCompiler),
                         BoxKind::Error);
        return;
    }
    const AnswerReader::Result ready = reader_.read_line(*pipe_, timeout_);
    if (ready.outcome == AnswerReader::Outcome::TimedOut) {
        events_.show_box("Fehler", std::string(kStartError) + "\r\n" + std::string(kSilentCompiler),
                         BoxKind::Error);
    } else if (ready.line != "READY") {
        events_.show_box("Fehler", std::string(kStartError), BoxKind::Error);
    }
}

void CompilerLink::restart(const std::string& compiler_path) {
    if (process_) process_->terminate();
    drop_process();
    start(compiler_path);
}

bool CompilerLink::answers_may_come() {
    return process_ && !process_->output_ended();
}

bool CompilerLink::alive() {
    if (!process_) return false;
    // A process that has exited still counts as alive while its answer bytes are unread, so they
    // can still be polled.
    return process_->running() || reader_.bytes_waiting(*pipe_) > 0;
}

void CompilerLink::send_line(std::string_view line) {
    if (!process_) return;
    std::string text(line);
    text += '\n';
    process_->write(text);
}

void CompilerLink::poll() {
    if (!process_) return;
    if (reader_.bytes_waiting(*pipe_) == 0) return;
    const AnswerReader::Result answer = reader_.read_line(*pipe_, timeout_);
    // An empty line is skipped before it is interpreted. Each poll handles at most one line, even
    // when more are waiting.
    if (answer.outcome == AnswerReader::Outcome::TimedOut || answer.line.empty()) return;

    const AnswerAction action = interpret_answer(answer.line);
    switch (action.kind) {
        case AnswerAction::Kind::Nothing:
            break;
        case AnswerAction::Kind::Box:
            events_.show_box(action.caption, action.text, action.box);
            break;
        case AnswerAction::Kind::StatusText:
            events_.set_compiler_status(action.text);
            break;
        case AnswerAction::Kind::Succeeded:
            events_.set_compiler_status(action.text);
            events_.compiled();
            break;
    }
}

}  // namespace quillon
