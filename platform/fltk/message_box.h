// Message boxes of the programs: a caption, an icon and a text, modal until closed.
// Texts are Windows-1252, as everywhere inside the system; "\r\n" breaks a line.
#pragma once

#include <string>

namespace platform {

// NoIcon: the text and the OK button only.
enum class BoxIcon { Error, Information, NoIcon };

// Shows the box on the calling thread, which must be the thread that uses FLTK, and returns
// once the user has closed it. Long lines are wrapped; the button reads "OK".
void message_box(const std::string& caption, const std::string& text, BoxIcon icon);

// Texts for the window system: UTF-8 with "\r\n", "\n\r" and lone "\r" as "\n".
std::string ui_text(const std::string& cp1252);

}  // namespace platform
