/*
 * Splits compiler protocol lines at TABs into fields and joins fields back with TABs.
 */
#include "apps/quillon/protocol_line.h"

namespace quillon {

std::vector<std::string> split_fields(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // When no TAB remains, tab - start is huge and substr takes the rest. For example,
        // "a\t\tb" gives "a", "" and "b", and an empty line gives one empty field.
        fields.emplace_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

std::string field(std::string_view line, size_t number) {
    const std::vector<std::string> fields = split_fields(line);
    return number >= 1 && number <= fields.size() ? fields[number - 1] : std::string();
}

std::string join_fields(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '\t';
        line += fields[i];
    }
    return line;
}

}  // namespace quillon
