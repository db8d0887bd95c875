/*
 * Splits a host's command line at TABs into up to six views into the given text, and reads number
 * fields from them as wrapped 32-bit values. Because the views point into the caller's text, that
 * text must outlive the CommandLine.
 */
#include "modules/frame/command_line.h"

namespace vantrel {
namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Any other character gets 99, which is above every base used here, so the caller's base check
    // ends the number at that character.
    return 99;
}

}  // namespace

std::int32_t parse_number(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16, ++i;
    } else if (i < s.size() && s[i] == '%') {
        base = 2, ++i;
    }
    // Unsigned arithmetic wraps: an overlong number keeps its low 32 bits.
    std::uint32_t value = 0;
    for (; i < s.size(); ++i) {
        const int d = digit_value(s[i]);
        if (d >= static_cast<int>(base)) break;
        value = value * base + static_cast<std::uint32_t>(d);
    }
    // Negation happens in unsigned arithmetic: "-5" gives 0 - 5, which wraps to 4294967291, and
    // the cast then turns that into -5.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

CommandLine::CommandLine(std::string_view line) {
    // A plain scan: fields are short, and this runs for every line a host sends.
    const char* p = line.data();
    const char* const end = p + line.size();
    const char* start = p;
    for (; p != end; ++p) {
        if (*p != '\t') continue;
        fields_[count_++] = std::string_view(start, static_cast<size_t>(p - start));
        start = p + 1;
        // The scan stops once six fields are kept, so the rest of the line is dropped. For
        // example, seven fields keep only the first six.
        if (count_ == kMaxFields) return;
    }
    // The text after the last TAB is the final field. An empty line therefore gives one empty
    // field, and count_ is always at least 1.
    fields_[count_++] = std::string_view(start, static_cast<size_t>(end - start));
}

std::string_view CommandLine::field(int n) const {
    return n >= 1 && n <= count_ ? fields_[n - 1] : std::string_view{};
}

}  // namespace vantrel
