/*
 * Shows a modal message box from CP1252 text. ui_text turns CR and CRLF line ends into LF and
 * converts the text to UTF-8. message_box then uses FLTK's alert or message box when an icon is
 * asked for, and builds its own plain window when it is not.
 */
#include "message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "cp1252.h"

namespace platform {

std::string ui_text(const std::string& cp1252) {
    std::string lines;
    lines.reserve(cp1252.size());
    for (size_t i = 0; i < cp1252.size(); ++i) {
        if (cp1252[i] == '\r') {
            lines += '\n';
            // A CRLF pair becomes one newline, so "a\r\nb" gives "a\nb", and a lone CR also
            // becomes a newline.
            if (i + 1 < cp1252.size() && cp1252[i + 1] == '\n') ++i;
        } else {
            lines += cp1252[i];
        }
    }
    return cp1252_to_utf8(lines);
}

namespace {

// FLTK's own boxes always show an icon; a box without one is built here.
void plain_box(const std::string& title, const std::string& raw_text) {
    // A label would read "@" as a symbol and "&" as an underline mark.
    std::string text;
    for (char c : raw_text) {
        // Doubling each @ or & makes the label show it as written, so "a&b" becomes "a&&b".
        if (c == '@' || c == '&') text += c;
        text += c;
    }
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    int text_w = 0, text_h = 0;
    fl_measure(text.c_str(), text_w, text_h, 0);
    // At least 200 pixels wide, with room for the margins around the text and for the OK button
    // below it.
    const int w = std::max(text_w + 40, 200), h = text_h + 70;
    Fl_Window window(w, h, title.c_str());
    Fl_Box message(20, 15, w - 40, text_h, text.c_str());
    message.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    Fl_Button ok(w / 2 - 40, h - 40, 80, 25, "OK");
    // Hiding the window ends the wait loop below, and plain_box returns.
    ok.callback([](Fl_Widget* button, void*) { button->window()->hide(); });
    window.end();
    window.set_modal();
    window.show();
    while (window.shown()) Fl::wait();
}

}  // namespace

void message_box(const std::string& caption, const std::string& text, BoxIcon icon) {
    const std::string title = ui_text(caption);
    if (icon == BoxIcon::NoIcon) {
        plain_box(title, ui_text(text));
        return;
    }
    fl_message_title(title.c_str());
    if (icon == BoxIcon::Error) {
        fl_alert("%s", ui_text(text).c_str());
    } else {
        fl_message("%s", ui_text(text).c_str());
    }
}

}  // namespace platform
