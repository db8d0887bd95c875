#include "message_box.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include "cp1252.h"

namespace platform {

std::string ui_text(const std::string& cp1252) {
    std::string lines;
    lines.reserve(cp1252.size());
    for (size_t i = 0; i < cp1252.size(); ++i) {
        if (cp1252[i] == '\r') {
            lines += '\n';
            if (i + 1 < cp1252.size() && cp1252[i + 1] == '\n') ++i;
        } else {
            lines += cp1252[i];
        }
    }
    return cp1252_to_utf8(lines);
}

void message_box(const std::string& caption, const std::string& text, BoxIcon icon) {
    const std::string title = ui_text(caption);
    fl_message_title(title.c_str());
    if (icon == BoxIcon::Error) {
        fl_alert("%s", ui_text(text).c_str());
    } else {
        fl_message("%s", ui_text(text).c_str());
    }
}

}  // namespace platform
