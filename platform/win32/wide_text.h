// Texts across the Windows boundary: inside the system every text is Windows-1252; the
// Windows interfaces are called in their UTF-16 form, so no setting of the machine's ANSI
// code page can change a title or a message.
//
// Paths are the exception: a file name may hold any letter (a user's folder C:\Users\Jiří\),
// so Windows code keeps them wide from the system to the system, and where one crosses a
// portable interface (a library's path, a program's arguments) it is UTF-8, which holds every
// UTF-16 name and comes back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::wstring widen(std::string_view cp1252);
std::string narrow(std::wstring_view utf16);  // characters 1252 lacks become '?'

std::wstring widen_path(std::string_view utf8);
std::string narrow_path(std::wstring_view utf16);

// The system's text for an error code from GetLastError().
std::string system_error_text(unsigned long code);

}  // namespace platform
