// One module command line: TAB-separated fields, field 1 the command name.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel {

// Reads a number field: blanks, an optional sign, then "$" and hex digits, "%" and binary
// digits, or decimal digits, up to the first character that does not fit. No digits read as
// 0. The value wraps to a signed 32-bit integer.
std::int32_t parse_number(std::string_view field);

class CommandLine {
  public:
    // Splits at TABs. Only the fields a command can use are kept; the rest is ignored.
    explicit CommandLine(std::string_view line);

    std::string_view name() const { return field(1); }
    // Field n, counted from 1; a missing field is empty.
    std::string_view field(int n) const;
    std::int32_t number(int n) const { return parse_number(field(n)); }
    // A state field: 0 unlit, anything else lit.
    bool lit(int n) const { return number(n) != 0; }

    static constexpr int kMaxFields = 6;

  private:
    std::array<std::string_view, kMaxFields> fields_{};
    int count_ = 0;
};

}  // namespace vantrel
