#include "platform/fltk/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "shared/text/cp1252.h"

namespace platform {

std::string ui_text(const std::string& cp1252) {
    std::string lines;
    lines.reserve(cp1252.size());
    for (size_t i = 0; i < cp1252.size(); ++i) {
        const char c = cp1252[i];
        if (c == '\r' || c == '\n') {
            lines += '\n';
            // CR LF, and the modules' LF CR, are one line break.
            const char pair = c == '\r' ? '\n' : '\r';
            if (i + 1 < cp1252.size() && cp1252[i + 1] == pair) ++i;
        } else {
            lines += c;
        }
    }
    return cp1252_to_utf8(lines);
}

namespace {

constexpr int kBoxTextWidth = 600;  // pixels; longer lines of a box are wrapped at spaces

// FLTK's boxes do not wrap; a long paragraph would run off the screen. Breaks each line at
// the last space before it grows wider than the box text width.
std::string wrapped(const std::string& utf8) {
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    std::string out = utf8;
    size_t line_start = 0, last_space = std::string::npos;
    auto too_wide = [&](size_t end) {
        return fl_width(out.c_str() + line_start, static_cast<int>(end - line_start)) >
               kBoxTextWidth;
    };
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\n') {
            line_start = i + 1, last_space = std::string::npos;
        } else if (out[i] == ' ') {
            if (last_space != std::string::npos && too_wide(i)) {
                out[last_space] = '\n';
                line_start = last_space + 1;
            }
            last_space = i;
        }
    }
    if (last_space != std::string::npos && last_space >= line_start && too_wide(out.size()))
        out[last_space] = '\n';
    return out;
}

// FLTK's own boxes always show an icon; a box without one is built here.
void plain_box(const std::string& title, const std::string& raw_text) {
    // A label would read "@" as a symbol and "&" as an underline mark.
    std::string text;
    for (char c : raw_text) {
        if (c == '@' || c == '&') text += c;
        text += c;
    }
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    int text_w = 0, text_h = 0;
    fl_measure(text.c_str(), text_w, text_h, 0);
    const int w = std::max(text_w + 40, 200), h = text_h + 70;
    Fl_Window window(w, h, title.c_str());
    Fl_Box message(20, 15, w - 40, text_h, text.c_str());
    message.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    Fl_Button ok(w / 2 - 40, h - 40, 80, 25, "OK");
    ok.callback([](Fl_Widget* button, void*) { button->window()->hide(); });
    window.end();
    window.set_modal();
    window.show();
    while (window.shown()) Fl::wait();
}

}  // namespace

void message_box(const std::string& caption, const std::string& text, BoxIcon icon) {
    fl_open_display();
    const std::string title = ui_text(caption);
    const std::string body = wrapped(ui_text(text));
    if (icon == BoxIcon::NoIcon) {
        plain_box(title, body);
        return;
    }
    // The boxes' one button reads "OK", as on the system's boxes everywhere.
    const char* const button = fl_close;
    fl_close = "OK";
    fl_message_title(title.c_str());
    if (icon == BoxIcon::Error) {
        fl_alert("%s", body.c_str());
    } else {
        fl_message("%s", body.c_str());
    }
    fl_close = button;
}

}  // namespace platform
