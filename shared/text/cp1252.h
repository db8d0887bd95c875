// Windows-1252: the single-byte character set of every text inside the system.
// Only the boundary to the window system (FLTK, X window titles) converts to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Lower-cases one byte as the ANSI code page does: A-Z, and the accented capitals
// (Š Œ Ž Ÿ À-Þ except ×) to their small forms. Every other byte stays.
unsigned char cp1252_lower(unsigned char c);

// Whether two Windows-1252 texts are equal when both are lower-cased.
bool cp1252_equal_ignoring_case(std::string_view a, std::string_view b);

// Converts a Windows-1252 text to UTF-8. Bytes that 1252 leaves undefined become U+FFFD.
std::string cp1252_to_utf8(std::string_view text);

// Converts UTF-8 to Windows-1252. Characters that 1252 cannot hold become '?'.
std::string utf8_to_cp1252(std::string_view text);

}  // namespace text
