#include "apps/lumadex/command_fields.h"

namespace lumadex {

CommandFields::CommandFields(std::string_view line) {
    std::size_t begin = 0;
    for (;;) {
        const std::size_t blank = line.find(' ', begin);
        if (blank == std::string_view::npos) {
            fields_.push_back(line.substr(begin));
            return;
        }
        fields_.push_back(line.substr(begin, blank - begin));
        begin = blank + 1;
    }
}

std::string_view CommandFields::field(int n) const {
    if (n < 1 || static_cast<std::size_t>(n) > fields_.size()) return {};
    return fields_[static_cast<std::size_t>(n - 1)];
}

std::int32_t CommandFields::number(int n) const {
    std::uint32_t value = 0;
    for (char c : field(n)) {
        if (c < '0' || c > '9') break;
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace lumadex
