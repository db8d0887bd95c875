// A typed command line split into fields at every single blank: field 1 is the command word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumadex {

class CommandFields {
  public:
    explicit CommandFields(std::string_view line);
    // Field n, counted from 1; a field that does not exist is empty.
    std::string_view field(int n) const;
    // The decimal value of the digits at the field's start, 0 when it has none. Wraps as
    // 32-bit arithmetic does.
    std::int32_t number(int n) const;

  private:
    std::vector<std::string_view> fields_;
};

}  // namespace lumadex
