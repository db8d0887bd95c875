#include "modules/frame/call_recorder.h"

#include <charconv>

#include "platform/os/regular_file.h"

namespace vantrel {
namespace {

// Lines go to the file once this much has gathered, or this long after the last write.
constexpr std::size_t kBlockBytes = 16 * 1024;
constexpr auto kLatest = std::chrono::milliseconds(100);

void append_number(std::string& out, long long n, int min_digits = 1) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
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
    flush();
}

void CallRecorder::open(const std::string& path, std::string_view card) {
    file_ = platform::AppendingFile::open(path);
    if (!file_) return;
    card_ = card;
    buffer_.reserve(2 * kBlockBytes);
    last_write_ = Clock::now();
}

void CallRecorder::begin_line(std::string_view name) {
    now_ = Clock::now();
    if (!clock_started_ && name == "init") {
        clock_started_ = true;
        init_time_ = now_;
    }
    const long long us =
        clock_started_
            ? std::chrono::duration_cast<std::chrono::microseconds>(now_ - init_time_).count()
            : 0;
    buffer_ += '@';
    append_number(buffer_, us / 1'000'000);
    buffer_ += '.';
    append_number(buffer_, us % 1'000'000, 6);
    buffer_ += ' ';
    buffer_ += card_;
    buffer_ += ' ';
}

void CallRecorder::end_line() {
    buffer_ += '\n';
    if (buffer_.size() >= kBlockBytes || now_ - last_write_ >= kLatest) flush();
}

void CallRecorder::record(std::string_view name, const std::int32_t* numbers, int count) noexcept {
    try {
        begin_line(name);
        buffer_ += '!';
        buffer_ += name;
        for (int i = 0; i < count; ++i) {
            buffer_ += ' ';
            append_number(buffer_, numbers[i]);
        }
        end_line();
    } catch (...) {
        turn_off();
    }
}

void CallRecorder::record_command(std::string_view name, std::string_view command) noexcept {
    try {
        begin_line(name);
        // A command that looks like an export call is sent through the export by name.
        if (!command.empty() && command[0] == '!') {
            buffer_ += '!';
            buffer_ += name;
            buffer_ += ' ';
        }
        append_escaped(buffer_, command);
        end_line();
    } catch (...) {
        turn_off();
    }
}

void CallRecorder::flush() noexcept {
    if (!file_ || buffer_.empty()) return;
    if (!file_->append(buffer_)) {
        turn_off();
        return;
    }
    buffer_.clear();
    last_write_ = now_;
}

void CallRecorder::turn_off() noexcept {
    file_.reset();
    buffer_.clear();
    buffer_.shrink_to_fit();
}

}  // namespace vantrel
