// Message boxes of the programs: a caption, an icon and a text, modal until closed. Every box of
// every program is this one, so they all look and answer alike.
// Texts are Windows-1252, as everywhere inside the system; "\r\n" breaks a line.
#pragma once

#include <string>
#include <vector>

namespace platform {

// NoIcon: the text and the OK button only.
enum class BoxIcon { Error, Information, NoIcon };

// Modal: the program's other windows take no input while the box is up. Modeless: they go on
// serving their controls (the console's EXIT button, while a box asked for by another thread
// is up).
enum class BoxModality { Modal, Modeless };

// Shows the box on the calling thread, which must be the thread that uses FLTK, and returns
// once the user has closed it (OK, Return, Escape or the close box). The text is shown as it
// is, every character ("@" and "&" too, which FLTK labels would take for markup); long lines
// are wrapped; the one button reads "OK".
void message_box(const std::string& caption, const std::string& text, BoxIcon icon,
                 BoxModality modality = BoxModality::Modal);

// The lines a box shows for a text, in UTF-8: the text's own line breaks (TABs as spaces), and
// lines wider than the box broken after their last space, or inside a word that alone is
// wider. The lines put together give the text back (line breaks aside). Needs the display.
std::vector<std::string> message_box_lines(const std::string& text);

// Texts for the window system: UTF-8 with "\r\n", "\n\r" and lone "\r" as "\n".
std::string ui_text(const std::string& cp1252);

}  // namespace platform
