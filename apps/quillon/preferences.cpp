/*
 * Reads a preferences file into a list of typed lines (group, key, comment, empty) and writes the
 * list back, so lines it never touches keep their place. parse splits the bytes into lines and
 * classifies each one after dropping leading blanks. Lookups first find the current group's line
 * by a case-insensitive name, then scan forward to the next group line for the key. write_text
 * replaces a key, inserts it at the end of its group's block, or appends a new group. serialize
 * writes every line in one normalized form ended by CR LF, converting back to UTF-8 after the mark
 * when the file had one.
 */
#include "apps/quillon/preferences.h"

#include <limits>

#include "shared/text/cp1252.h"

namespace quillon {

namespace {

// The UTF-8 encoding of U+FEFF; whether it is present decides the encoding both on reading and on
// writing.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view skip_leading_blanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return text.substr(i);
}

std::string_view trim_trailing_blanks(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && is_blank(text[n - 1])) --n;
    return text.substr(0, n);
}

// Splits at CR, LF or CR LF. A final line without terminator counts; a terminator at the
// very end does not start another line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CR LF counts as one terminator: the LF is skipped so it does not end an extra empty
            // line. For example, "a\r\nb" gives "a" and "b", while "a\r\r" gives "a" and "".
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Only a non-empty remainder becomes a line, so "a\n" gives one line and an empty text gives
    // none.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

int64_t preference_integer(std::string_view value) {
    std::string_view text = skip_leading_blanks(value);
    bool negative = false;
    // At most one sign is taken. Text after the digits, or no digits at all, is ignored, so "
    // -12x" reads as -12 and "abc" as 0.
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Saturates instead of overflowing: a huge number in a hand-edited file stays huge.
    constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        if (magnitude > kLimit) {
            magnitude = kLimit;
            break;
        }
    }
    // After the loop the magnitude is at most the int64 maximum, so the cast and the negation stay
    // in range; "-9223372036854775808" saturates and reads as minus the maximum.
    const auto number = static_cast<int64_t>(magnitude);
    return negative ? -number : number;
}

PreferencesDocument PreferencesDocument::parse(std::string_view bytes) {
    PreferencesDocument doc;
    std::string text;
    // Compares at most the first three bytes; a shorter input simply does not match.
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        doc.byte_order_mark_ = true;
        // Only the text after the mark is converted; without a mark the bytes are taken as they
        // are.
        text = text::utf8_to_cp1252(bytes.substr(kByteOrderMark.size()));
    } else {
        text = std::string(bytes);
    }
    std::vector<std::string_view> lines = split_lines(text);
    // The line break written right after the mark is ours, not an empty line of the file;
    // keeping it would add one more empty line at every write.
    if (doc.byte_order_mark_ && !lines.empty() && lines.front().empty()) {
        lines.erase(lines.begin());
    }
    for (std::string_view raw : lines) {
        // Leading blanks are dropped before the line is classified. Trailing blanks stay in group
        // names, comments and values; read_text trims values only when they are read.
        const std::string_view line = skip_leading_blanks(raw);
        if (line.empty()) {
            doc.lines_.push_back({Kind::Empty, {}, {}});
        } else if (line[0] == '[') {
            const std::string_view rest = line.substr(1);
            // The name runs to the first ']', or to the end of the line when there is none; text
            // after the ']' is not kept. For example, "[Main] x" gives the group "Main".
            doc.lines_.push_back({Kind::Group, std::string(rest.substr(0, rest.find(']'))), {}});
        } else if (line[0] == ';') {
            std::string_view comment = line.substr(1);
            // One space after ';' is taken as the separator that serialize writes back, so ";
            // text" survives a write unchanged.
            if (!comment.empty() && comment[0] == ' ') comment.remove_prefix(1);
            doc.lines_.push_back({Kind::Comment, {}, std::string(comment)});
        } else {
            // A line without '=' becomes a key with an empty value and its whole text as the name.
            // For example, "Size = 10" gives the key "Size" and the value "10".
            const size_t equals = line.find('=');
            const std::string_view key = trim_trailing_blanks(line.substr(0, equals));
            const std::string_view value = equals == std::string_view::npos
                                               ? std::string_view()
                                               : skip_leading_blanks(line.substr(equals + 1));
            doc.lines_.push_back({Kind::Key, std::string(key), std::string(value)});
        }
    }
    return doc;
}

std::string PreferencesDocument::serialize() const {
    std::string text;
    for (const Line& line : lines_) {
        switch (line.kind) {
            case Kind::Group:
                text += "[" + line.name + "]";
                break;
            case Kind::Key:
                // Keys are written as "name = value", so any spacing around '=' in the file is
                // normalized on write.
                text += line.name + " = " + line.value;
                break;
            case Kind::Comment:
                text += "; " + line.value;
                break;
            case Kind::Empty:
                break;
        }
        // Every line, the last one included, ends with CR LF, whatever terminator the file used.
        text += "\r\n";
    }
    if (!byte_order_mark_) return text;
    // The whole body is converted back to UTF-8; the CR LF after the mark is the one parse drops
    // on reading.
    return std::string(kByteOrderMark) + "\r\n" + text::cp1252_to_utf8(text);
}

void PreferencesDocument::select_group(std::string_view name) {
    group_ = std::string(name);
}

long PreferencesDocument::find_group() const {
    // The first matching group line wins; a group of the same name further down is never searched.
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Group &&
            text::cp1252_equal_ignoring_case(lines_[i].name, group_))
            return static_cast<long>(i);
    }
    return -1;
}

long PreferencesDocument::find_key(std::string_view key) const {
    const long group = find_group();
    if (group < 0) return -1;
    // The scan stops at the next group line, so a key of the same name in another group is not
    // found; among duplicate keys the first one wins.
    for (size_t i = static_cast<size_t>(group) + 1; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Group) break;
        if (lines_[i].kind == Kind::Key && text::cp1252_equal_ignoring_case(lines_[i].name, key))
            return static_cast<long>(i);
    }
    return -1;
}

int64_t PreferencesDocument::read_integer(std::string_view key, int64_t fallback) const {
    const long at = find_key(key);
    return at < 0 ? fallback : preference_integer(lines_[static_cast<size_t>(at)].value);
}

std::string PreferencesDocument::read_text(std::string_view key, std::string_view fallback) const {
    const long at = find_key(key);
    if (at < 0) return std::string(fallback);
    // Trimming happens only here; the stored value keeps its trailing blanks.
    return std::string(trim_trailing_blanks(lines_[static_cast<size_t>(at)].value));
}

void PreferencesDocument::write_integer(std::string_view key, int64_t value) {
    write_text(key, std::to_string(value));
}

void PreferencesDocument::write_text(std::string_view key, std::string_view value) {
    // This is set even when the new value equals the stored one, so close then rewrites the file.
    modified_ = true;
    Line line{Kind::Key, std::string(key), std::string(value)};
    if (const long at = find_key(key); at >= 0) {
        lines_[static_cast<size_t>(at)] = std::move(line);
        return;
    }
    const long group = find_group();
    if (group < 0) {
        // The new group line takes the spelling that was given to select_group.
        lines_.push_back({Kind::Group, group_, {}});
        lines_.push_back(std::move(line));
        return;
    }
    // The key goes after the group's last line, comments and empty lines included: right before
    // the next group line, or at the end of the file.
    size_t end = static_cast<size_t>(group) + 1;
    while (end < lines_.size() && lines_[end].kind != Kind::Group) ++end;
    lines_.insert(lines_.begin() + static_cast<long>(end), std::move(line));
}

}  // namespace quillon
