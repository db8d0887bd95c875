#include "platform/window/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <utility>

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
    return text::cp1252_to_utf8(lines);
}

namespace {

constexpr int kBoxTextWidth = 600;  // pixels; longer lines of a box are wrapped
constexpr Fl_Font kTextFont = FL_HELVETICA;
constexpr int kMargin = 10, kIconSize = 50, kButtonWidth = 80, kButtonHeight = 25;

size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// A TAB is a run of spaces up to the next multiple of eight characters.
std::string without_tabs(const std::string& line) {
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            do out += ' ';
            while (++column % 8 != 0);
            continue;
        }
        out += line[i];
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    }
    return out;
}

// One line of the text broken into pieces no wider than the box.
void wrap_line(const std::string& line, std::vector<std::string>& lines) {
    size_t start = 0;
    do {
        size_t end = start, after_space = std::string::npos;
        while (end < line.size()) {
            const size_t next = std::min(line.size(), end + utf8_length(line[end]));
            if (line[end] == ' ') {  // spaces at a line's end take no room
                end = next, after_space = end;
                continue;
            }
            if (end > start &&
                fl_width(line.data() + start, static_cast<int>(next - start)) > kBoxTextWidth)
                break;
            end = next;
        }
        if (end < line.size() && after_space != std::string::npos) end = after_space;
        lines.push_back(line.substr(start, end - start));
        start = end;
    } while (start < line.size());
}

// The text drawn character by character as it is: no symbols, no underline marks.
class PlainText : public Fl_Widget {
  public:
    PlainText(int x, int y, int w, int h, std::vector<std::string> lines)
        : Fl_Widget(x, y, w, h), lines_(std::move(lines)) {}

    void draw() override {
        fl_font(kTextFont, FL_NORMAL_SIZE);
        fl_color(FL_FOREGROUND_COLOR);
        const int step = fl_height();
        for (size_t i = 0; i < lines_.size(); ++i)
            fl_draw(lines_[i].data(), static_cast<int>(lines_[i].size()), x(),
                    y() + static_cast<int>(i) * step + step - fl_descent());
    }

  private:
    std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> message_box_lines(const std::string& text) {
    fl_open_display();
    fl_font(kTextFont, FL_NORMAL_SIZE);
    const std::string utf8 = ui_text(text);
    std::vector<std::string> lines;
    size_t begin = 0;
    while (true) {
        const size_t end = utf8.find('\n', begin);
        wrap_line(without_tabs(utf8.substr(begin, end == std::string::npos ? end : end - begin)),
                  lines);
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return lines;
}

void message_box(const std::string& caption, const std::string& text, BoxIcon icon,
                 BoxModality modality) {
    std::vector<std::string> lines = message_box_lines(text);
    fl_font(kTextFont, FL_NORMAL_SIZE);
    int text_w = 0;
    for (const std::string& line : lines)
        text_w = std::max(text_w, static_cast<int>(fl_width(line.data(), line.size())) + 1);
    const int text_h = static_cast<int>(lines.size()) * fl_height();

    const int text_x = icon == BoxIcon::NoIcon ? 2 * kMargin : 2 * kMargin + kIconSize + kMargin;
    const int top = 2 * kMargin;
    const int body_h = std::max(text_h, icon == BoxIcon::NoIcon ? 0 : kIconSize);
    const int w = std::max(text_x + text_w + 2 * kMargin, 2 * kMargin + kButtonWidth + 120);
    const int h = top + body_h + 2 * kMargin + kButtonHeight + kMargin;

    Fl_Window window(w, h);
    window.copy_label(ui_text(caption).c_str());
    if (icon != BoxIcon::NoIcon) {
        // The look of FLTK's own boxes: a white square with "!" for an error, "i" for a notice.
        auto* mark =
            new Fl_Box(2 * kMargin, top, kIconSize, kIconSize, icon == BoxIcon::Error ? "!" : "i");
        mark->box(FL_THIN_UP_BOX);
        mark->color(FL_WHITE);
        mark->labelfont(FL_TIMES_BOLD);
        mark->labelsize(34);
        mark->labelcolor(icon == BoxIcon::Error ? FL_RED : FL_BLUE);
    }
    new PlainText(text_x, top, text_w, text_h, std::move(lines));
    auto* ok = new Fl_Return_Button(w - kMargin - kButtonWidth, h - kMargin - kButtonHeight,
                                    kButtonWidth, kButtonHeight, "OK");
    ok->callback([](Fl_Widget* button, void*) { button->window()->hide(); });
    window.end();
    if (modality == BoxModality::Modal) window.set_modal();
    window.show();
    while (window.shown()) Fl::wait();
    // The box goes off the screen now, not at the caller's next event wait (which may be long
    // in coming, or never: a program that ends after its box).
    Fl::flush();
}

}  // namespace platform
