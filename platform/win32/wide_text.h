// Texts across the Windows boundary: inside the system every text is Windows-1252; the
// Windows interfaces are called in their UTF-16 form, so no setting of the machine's ANSI
// code page can change a title, a path or a message.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::wstring widen(std::string_view cp1252);
std::string narrow(std::wstring_view utf16);  // characters 1252 lacks become '?'

// The system's text for an error code from GetLastError().
std::string system_error_text(unsigned long code);

}  // namespace platform
