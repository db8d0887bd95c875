// The compiler answer reader and dispatcher on any bytes arriving in any chunks: the lines
// do not depend on where the chunks split, no line holds a terminator, and every line gets
// an action.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "apps/quillon/answer_reader.h"
#include "apps/quillon/compiler_answers.h"

namespace {

// Serves a fixed byte string in pieces: each read_some delivers at most the next size in sizes_
// and then drops that size, and once sizes_ is empty the rest arrives in one piece.
class Chunks : public quillon::ByteSource {
  public:
    Chunks(std::string bytes, std::vector<size_t> sizes)
        : bytes_(std::move(bytes)), sizes_(std::move(sizes)) {}
    // Reports only what the coming piece would hold, and never more than what remains.
    size_t bytes_waiting() override { return std::min(next_size(), bytes_.size() - at_); }
    long read_some(char* buffer, size_t size, std::chrono::milliseconds) override {
        if (at_ == bytes_.size()) return 0;
        // A size below 1 is raised to 1 so every read before the end moves forward; a buffer
        // smaller than the piece still uses up that size.
        const size_t n = std::min({size, std::max<size_t>(next_size(), 1), bytes_.size() - at_});
        std::copy_n(bytes_.data() + at_, n, buffer);
        at_ += n;
        if (!sizes_.empty()) sizes_.erase(sizes_.begin());
        return static_cast<long>(n);
    }

  private:
    size_t next_size() const { return sizes_.empty() ? bytes_.size() : sizes_.front(); }
    std::string bytes_;
    std::vector<size_t> sizes_;
    size_t at_ = 0;
};

std::vector<std::string> read_all(quillon::ByteSource& source) {
    quillon::AnswerReader reader;
    std::vector<std::string> lines;
    for (;;) {
        (void)reader.bytes_waiting(source);
        const auto result = reader.read_line(source, std::chrono::milliseconds(0));
        // Chunks never waits, so with a zero timeout each read must see data or the end.
        if (result.outcome == quillon::AnswerReader::Outcome::TimedOut) std::abort();  // never here
        if (result.line.find_first_of("\r\n") != std::string::npos) std::abort();
        // The line that comes with Ended is kept too.
        lines.push_back(result.line);
        if (result.outcome == quillon::AnswerReader::Outcome::Ended) return lines;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first bytes choose the chunk sizes, the rest is the compiler's output.
    const size_t count = std::min<size_t>(data[0] % 8, size - 1);
    std::vector<size_t> sizes;
    for (size_t i = 0; i < count; ++i) sizes.push_back(data[1 + i] % 17 + 1);
    const std::string bytes(reinterpret_cast<const char*>(data) + 1 + count, size - 1 - count);

    Chunks whole(bytes, {});
    Chunks split(bytes, sizes);
    const std::vector<std::string> expected = read_all(whole);
    // Splitting the same bytes into other pieces must not change the lines.
    if (read_all(split) != expected) std::abort();

    for (const std::string& line : expected) {
        const quillon::AnswerAction action = quillon::interpret_answer(line);
        // A Box with text must start that text with CR LF, and only an empty line or one starting
        // with a tab may map to Nothing.
        if (action.kind == quillon::AnswerAction::Kind::Box && !action.text.empty() &&
            action.text.compare(0, 2, "\r\n") != 0)
            std::abort();
        if (action.kind == quillon::AnswerAction::Kind::Nothing && !line.empty() && line[0] != '\t')
            std::abort();
    }
    return 0;
}
