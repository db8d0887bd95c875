/*
 * Records export calls as timestamped script lines and parses them back for playback. Each call
 * formats its line into pending_ under lines_lock_. A writer thread, woken by the first line into
 * an empty buffer, waits briefly and then flushes. flush() swaps pending_ into writing_ and
 * appends it to the file under file_lock_, so the host never waits for the file. end_writer and
 * the destructor stop the writer and write what remains.
 */
#include "modules/frame/call_recorder.h"

#include <charconv>

#include "platform/os/regular_file.h"

namespace vantrel {
namespace {

// How long the writer lets lines gather after the first one before it writes them: short
// enough that a killed host loses little, long enough that a host sending thousands of lines a
// second wakes it rarely (it is woken only when the first line comes into an empty buffer).
constexpr auto kGather = std::chrono::milliseconds(2);
// What the buffers hold without growing while a burst of lines waits for the writer.
constexpr std::size_t kBufferBytes = 32 * 1024;

void append_number(std::string& out, long long n, int min_digits = 1) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    // Zero-pads on the left, so 1234 with six digits becomes 001234, the fraction of a second.
    for (int pad = min_digits - static_cast<int>(end - digits); pad > 0; --pad) out += '0';
    out.append(digits, end);
}

}  // namespace

void append_escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
                break;
        }
    }
}

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // An unknown escape keeps both characters, so \q stays \q.
                out += '\\', out += text[i];
                break;
        }
    }
    return out;
}

std::optional<RecordedLine> parse_recorded_line(std::string_view line) {
    if (line.empty() || line[0] != '@') return std::nullopt;
    const size_t time_end = line.find(' ');
    if (time_end == std::string_view::npos) return std::nullopt;
    const std::string_view time = line.substr(1, time_end - 1);
    const size_t dot = time.find('.');
    RecordedLine r;
    long long seconds = 0, fraction = 0;
    const std::string_view whole = time.substr(0, dot);
    // from_chars on an empty text consumes nothing and so reaches the end; the explicit empty
    // check is what rejects "@.5".
    if (std::from_chars(whole.data(), whole.data() + whole.size(), seconds).ptr !=
            whole.data() + whole.size() ||
        whole.empty())
        return std::nullopt;
    if (dot != std::string_view::npos) {
        std::string_view part = time.substr(dot + 1);
        if (part.size() > 6) part = part.substr(0, 6);
        if (std::from_chars(part.data(), part.data() + part.size(), fraction).ptr !=
            part.data() + part.size())
            return std::nullopt;
        // Scales the fraction to microseconds: "@12.5" gives 5 × 100000, so 12,500,000 µs. Digits
        // past the sixth have been cut off.
        for (size_t i = part.size(); i < 6; ++i) fraction *= 10;
    }
    r.microseconds = seconds * 1'000'000 + fraction;
    const std::string_view after = line.substr(time_end + 1);
    const size_t card_end = after.find(' ');
    r.card = std::string(after.substr(0, card_end));
    if (card_end != std::string_view::npos) r.line = unescape(after.substr(card_end + 1));
    return r;
}

CallRecorder::CallRecorder() = default;

CallRecorder::~CallRecorder() {
    // Joining could wait forever on a thread that died holding a lock, so the writer is abandoned
    // instead.
    if (platform::LibraryThread::process_ending()) {
        writer_.abandon();
        flush_without_waiting();
        return;
    }
    end_writer();
}

void CallRecorder::end_writer() noexcept {
    {
        std::lock_guard writer(writer_lock_);
        if (writer_.joinable()) {
            {
                std::lock_guard lock(lines_lock_);
                // Set under lines_lock_ so the writer's wait predicate sees it. It is cleared
                // after the join so that a writer started later by wake_writer does not end at
                // once. writer_lock_ keeps wake_writer from starting one in between.
                ending_ = true;
            }
            lines_waiting_.notify_one();
            writer_.join();
            std::lock_guard lock(lines_lock_);
            ending_ = false;
        }
    }
    flush();
}

void CallRecorder::wake_writer() noexcept {
    std::lock_guard writer(writer_lock_);
    if (writer_.joinable()) {
        lines_waiting_.notify_one();
        return;
    }
    try {
        writer_ = platform::LibraryThread([this] { write_loop(); });
    } catch (const std::exception&) {
        // No thread now: the lines wait for the next flush, the board's stop or the end.
    }
}

void CallRecorder::open(const std::string& path, std::string_view card) {
    // After turn_off the writer may still be running; open then does nothing.
    if (on() || writer_.joinable()) return;
    auto file = platform::AppendingFile::open(path);
    if (!file) return;
    try {
        card_ = card;
        pending_.reserve(kBufferBytes);
        writing_.reserve(kBufferBytes);
        file_ = std::move(file);
        writer_ = platform::LibraryThread([this] { write_loop(); });
    } catch (const std::exception&) {
        file_.reset();
        return;
    }
    // Set last, so note() records nothing until the file and the writer exist.
    on_.store(true, std::memory_order_relaxed);
}

void CallRecorder::write_loop() {
    std::unique_lock lock(lines_lock_);
    for (;;) {
        lines_waiting_.wait(lock, [this] { return ending_ || !pending_.empty(); });
        if (ending_) return;  // the end writes the rest itself
        // Lets more lines gather for kGather unless the end comes. Either way the lines are
        // flushed, and when ending the next wait returns at once.
        lines_waiting_.wait_for(lock, kGather, [this] { return ending_; });
        lock.unlock();
        // Runs without lines_lock_, so calls can keep appending while the file is being written.
        flush();
        lock.lock();
    }
}

void CallRecorder::begin_line(std::string_view name) {
    const Clock::time_point now = Clock::now();
    if (!clock_started_ && name == "init") {
        clock_started_ = true;
        init_time_ = now;
    }
    // Calls before the first init get time 0. At 3,004,217 µs the line starts "@3.004217 CARD ".
    const long long us =
        clock_started_
            ? std::chrono::duration_cast<std::chrono::microseconds>(now - init_time_).count()
            : 0;
    pending_ += '@';
    append_number(pending_, us / 1'000'000);
    pending_ += '.';
    append_number(pending_, us % 1'000'000, 6);
    pending_ += ' ';
    pending_ += card_;
    pending_ += ' ';
}

void CallRecorder::record(std::string_view name, const std::int32_t* numbers, int count) noexcept {
    bool wake = false;
    try {
        std::lock_guard lock(lines_lock_);
        // Only the first line into an empty buffer wakes the writer; the writer's flush empties
        // the buffer again.
        wake = pending_.empty();
        begin_line(name);
        pending_ += '!';
        pending_ += name;
        for (int i = 0; i < count; ++i) {
            pending_ += ' ';
            append_number(pending_, numbers[i]);
        }
        pending_ += '\n';
    } catch (...) {
        turn_off();
        return;
    }
    // Runs outside lines_lock_. end_writer takes writer_lock_ and then lines_lock_, and
    // wake_writer taking writer_lock_ while lines_lock_ was held would reverse that order.
    if (wake) wake_writer();
}

void CallRecorder::record_command(std::string_view name, std::string_view command) noexcept {
    bool wake = false;
    try {
        std::lock_guard lock(lines_lock_);
        wake = pending_.empty();
        begin_line(name);
        // A command that looks like an export call is sent through the export by name.
        if (!command.empty() && command[0] == '!') {
            // "!start 1 2" sent through setcommand is written "!setcommand !start 1 2", so
            // playback does not call start itself.
            pending_ += '!';
            pending_ += name;
            pending_ += ' ';
        }
        append_escaped(pending_, command);
        pending_ += '\n';
    } catch (...) {
        turn_off();
        return;
    }
    if (wake) wake_writer();
}

void CallRecorder::flush() noexcept {
    std::lock_guard file_lock(file_lock_);
    {
        std::lock_guard lock(lines_lock_);
        // The swap hands the lines over in one step. It leaves writing_'s emptied, still reserved
        // buffer in pending_, so the two buffers trade places without reallocating.
        writing_.swap(pending_);
    }
    if (writing_.empty() || !file_) return;
    const bool written = file_->append(writing_);
    writing_.clear();
    // A failed append drops the file and stops recording; the lines in that block are lost.
    if (!written) {
        file_.reset();
        turn_off();
    }
}

void CallRecorder::flush_without_waiting() noexcept {
    if (!file_lock_.try_lock()) return;
    // When another thread holds lines_lock_, only what writing_ already holds is written.
    if (lines_lock_.try_lock()) {
        writing_.swap(pending_);
        lines_lock_.unlock();
    }
    if (file_ && !writing_.empty()) file_->append(writing_);
    writing_.clear();
    file_lock_.unlock();
}

void CallRecorder::turn_off() noexcept {
    // The writer may go on waking; with recording off, nothing more comes for it to write.
    on_.store(false, std::memory_order_relaxed);
    std::lock_guard lock(lines_lock_);
    pending_.clear();
    // Frees the buffer's memory, which nothing needs while recording is off.
    pending_.shrink_to_fit();
}

}  // namespace vantrel
