/*
 * Splits the compiler's byte stream into lines and keeps unread bytes in carry_ between calls.
 * read_line searches carry_ from scanned_, so bytes already known to hold no terminator are not
 * searched again. It refills from the source until it finds a terminator, the end or the deadline.
 * A CR at the very end of carry_ sets after_cr_, and the next call drops a following LF.
 */
#include "apps/quillon/answer_reader.h"

namespace quillon {

namespace {
constexpr size_t kReadStep = 4096;
}

long AnswerReader::fill(ByteSource& source, std::chrono::milliseconds timeout) {
    const size_t old_size = carry_.size();
    carry_.resize(old_size + kReadStep);
    const long n = source.read_some(carry_.data() + old_size, kReadStep, timeout);
    // The buffer grows by a full step first and then shrinks to what was read; a timeout or an
    // ended output adds nothing.
    carry_.resize(old_size + (n > 0 ? static_cast<size_t>(n) : 0));
    return n;
}

void AnswerReader::drop_pending_line_feed(ByteSource& source) {
    if (!after_cr_) return;
    if (carry_.empty() && source.bytes_waiting() > 0) fill(source, std::chrono::milliseconds(0));
    if (carry_.empty()) return;
    if (carry_[0] == '\n') carry_.erase(0, 1);
    after_cr_ = false;
}

size_t AnswerReader::bytes_waiting(ByteSource& source) {
    drop_pending_line_feed(source);
    return carry_.size() + source.bytes_waiting();
}

AnswerReader::Result AnswerReader::read_line(ByteSource& source,
                                             std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        drop_pending_line_feed(source);
        const size_t end = carry_.find_first_of("\r\n", scanned_);
        if (end != std::string::npos) {
            Result result{Outcome::Line, carry_.substr(0, end)};
            size_t next = end + 1;
            // Example: for carry ab CR LF cd, the line is ab, next becomes 4 and cd stays. For
            // carry ab CR, the line is ab and after_cr_ is set, because its LF may still be
            // unread.
            if (carry_[end] == '\r') {
                if (next < carry_.size()) {
                    if (carry_[next] == '\n') ++next;
                } else {
                    after_cr_ = true;
                }
            }
            carry_.erase(0, next);
            scanned_ = 0;
            return result;
        }
        scanned_ = carry_.size();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remaining time is clamped at zero, so a loop past the deadline still makes one read
        // that does not wait.
        const long n = fill(source, std::max(left, std::chrono::milliseconds(0)));
        if (n == 0) {
            Result result{Outcome::Ended, std::move(carry_)};
            carry_.clear();
            scanned_ = 0;
            return result;
        }
        // On timeout, carry_ and scanned_ keep the partial line for the next call.
        if (n < 0) return {Outcome::TimedOut, {}};
    }
}

}  // namespace quillon
