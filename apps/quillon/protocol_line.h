// Lines of the compiler protocol: fields separated by one TAB, numbered from 1; a field that
// does not exist reads as empty text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

std::vector<std::string> split_fields(std::string_view line);
// Field `number` (from 1), empty when the line has fewer fields.
std::string field(std::string_view line, size_t number);
std::string join_fields(const std::vector<std::string>& fields);

}  // namespace quillon
