// Reads the compiler's answer lines from its output: a line ends at CR, LF or CR LF (the
// terminator is not part of it), lines have no length limit, and bytes read past a line's
// end are carried over to the next one.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace quillon {

// Where the answer bytes come from: the compiler's output pipe, or a scripted source.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Bytes ready to be read now, without blocking.
    virtual size_t bytes_waiting() = 0;
    // Reads what is there, waiting at most `timeout` for the first byte: the count, 0 when
    // the output has ended, -1 when nothing came in time.
    virtual long read_some(char* buffer, size_t size, std::chrono::milliseconds timeout) = 0;
};

class AnswerReader {
  public:
    enum class Outcome {
        Line,      // a complete line
        Ended,     // the output ended; `line` holds what was left (maybe empty)
        TimedOut,  // no terminator in time; the bytes so far stay for the next read
    };
    struct Result {
        Outcome outcome;
        std::string line;
    };

    // Bytes waiting: those carried over plus those in the source.
    size_t bytes_waiting(ByteSource& source);
    // Reads one line, waiting at most `timeout` in all for its terminator.
    Result read_line(ByteSource& source, std::chrono::milliseconds timeout);
    // Bytes taken from the source that belong to lines not yet read.
    const std::string& carry_over() const { return carry_; }
    // The carry-over holds a line terminator: a line can be read without the source.
    bool line_ready() const { return carry_.find_first_of("\r\n") != std::string::npos; }

  private:
    // Drops the LF of a CR LF whose CR ended the previous line, once that LF is readable.
    void drop_pending_line_feed(ByteSource& source);
    // Appends what the source has; as read_some.
    long fill(ByteSource& source, std::chrono::milliseconds timeout);

    std::string carry_;
    size_t scanned_ = 0;     // carry_ holds no terminator before this index
    bool after_cr_ = false;  // the last line ended with a CR whose LF may still come
};

}  // namespace quillon
