// The shared message box on the test's X server: every character of the text on screen as it
// is, drawn plainly (never as FLTK label markup), and one button that reads "OK".
// clang-format off
// GoogleTest before FLTK's drawing header, which brings in X11's macros (None among them).
#include <gtest/gtest.h>
// clang-format on

#include "platform/window/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/x_session/x_session.h"

namespace {

using namespace std::chrono_literals;

// One line as a plain text drawing puts it on the box's background: RGB, row after row.
struct LinePicture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

LinePicture draw_plainly(const std::string& utf8) {
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    LinePicture picture;
    picture.width = static_cast<int>(fl_width(utf8.data(), static_cast<int>(utf8.size()))) + 1;
    picture.height = fl_height();
    Fl_Offscreen canvas = fl_create_offscreen(picture.width, picture.height);
    fl_begin_offscreen(canvas);
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(0, 0, picture.width, picture.height);
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    fl_color(FL_FOREGROUND_COLOR);
    fl_draw(utf8.data(), static_cast<int>(utf8.size()), 0, fl_height() - fl_descent());
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    fl_read_image(picture.rgb.data(), 0, 0, picture.width, picture.height);
    fl_end_offscreen();
    fl_delete_offscreen(canvas);
    return picture;
}

bool shows_at(const picture::RgbPicture& capture, const LinePicture& line, int x0, int y0) {
    if (x0 < 0 || y0 < 0 || x0 + line.width > capture.width || y0 + line.height > capture.height)
        return false;
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x) {
            const unsigned char* p = &line.rgb[(static_cast<size_t>(y) * line.width + x) * 3];
            if (x_session::colour_at(capture, x0 + x, y0 + y) != x_session::Rgb{p[0], p[1], p[2]})
                return false;
        }
    return true;
}

// Whether the window shows the lines one below the other, each as a plain drawing of it.
bool shows_lines(const picture::RgbPicture& capture, const std::vector<LinePicture>& lines) {
    const int step = lines.front().height;
    for (int y = 0; y + step * static_cast<int>(lines.size()) <= capture.height; ++y)
        for (int x = 0; x + lines.front().width <= capture.width; ++x) {
            if (!shows_at(capture, lines.front(), x, y)) continue;
            bool all = true;
            for (size_t i = 1; i < lines.size() && all; ++i)
                all = shows_at(capture, lines[i], x, y + static_cast<int>(i) * step);
            if (all) return true;
        }
    return false;
}

// What the box's own widgets say, read on the FLTK thread while the box is up.
struct BoxWidgets {
    std::mutex mutex;
    bool seen = false;
    std::vector<std::string> button_labels;
    int ok_x = 0, ok_y = 0;  // the OK button's centre in the box
};

// Runs inside the box's own loop: notes its buttons' labels and where OK is.
void read_box_widgets(void* data) {
    auto* found = static_cast<BoxWidgets*>(data);
    Fl_Window* box = Fl::first_window();
    if (!box || !box->modal() || !box->shown()) {
        Fl::repeat_timeout(0.01, read_box_widgets, data);
        return;
    }
    std::lock_guard lock(found->mutex);
    found->seen = true;
    for (int i = 0; i < box->children(); ++i)
        if (auto* button = dynamic_cast<Fl_Button*>(box->child(i))) {
            found->button_labels.push_back(button->label() ? button->label() : "");
            found->ok_x = button->x() + button->w() / 2;
            found->ok_y = button->y() + button->h() / 2;
        }
}

// Closes a box that nobody closed in time, so that a failing test ends instead of waiting.
void close_forgotten_box(void*) {
    if (Fl_Window* box = Fl::first_window()) box->hide();
}

TEST(MessageBox, ShowsEveryCharacterAsItIsWithOneOkButton) {
    x_session::XSession x;
    ASSERT_TRUE(x.connected());
    std::string long_words, long_word(2000, 'W');
    while (long_words.size() < 2000) long_words += "a = @b + @>c & %s @@ ";
    long_words.resize(2000);
    const std::vector<std::string> texts = {"@",
                                            "@@",
                                            "@>",
                                            "&",
                                            "%s",
                                            "a = @b + @>c",
                                            "&Datei @C42 %d%n \\ @",
                                            "Ung\xFCltiger Befehl",
                                            "Zeile 1\r\n@Zeile 2\r\n\r\n&Zeile 4",
                                            long_words,
                                            long_word,
                                            "\tTab @ 1\tx"};
    const platform::BoxIcon icons[] = {platform::BoxIcon::Error, platform::BoxIcon::Information,
                                       platform::BoxIcon::NoIcon};
    int screen_width = 0;
    for (size_t n = 0; n < texts.size(); ++n) {
        const std::string& text = texts[n];
        SCOPED_TRACE("text " + std::to_string(n) + ": " + text.substr(0, 40));
        const std::string caption = "Box @" + std::to_string(n) + " &";

        const std::vector<std::string> lines = platform::message_box_lines(text);
        ASSERT_FALSE(lines.empty());
        std::string joined;
        for (const std::string& line : lines) joined += line;
        std::string flat;  // the text without its line breaks
        for (char c : platform::ui_text(text))
            if (c != '\n') flat += c;
        // TABs become spaces up to the next multiple of eight characters.
        if (text == "\tTab @ 1\tx") flat = "        Tab @ 1 x";
        EXPECT_EQ(joined, flat);
        std::vector<LinePicture> pictures;
        for (const std::string& line : lines) {
            pictures.push_back(draw_plainly(line));
            // No line wider than the box (spaces at its end aside), unless it is one character.
            const size_t visible = line.find_last_not_of(' ') + 1;
            if (line.size() > 1) {
                EXPECT_LE(fl_width(line.data(), static_cast<int>(visible)), 600) << line;
            }
        }

        BoxWidgets widgets;
        Fl::add_timeout(0.01, read_box_widgets, &widgets);

        bool shown = false, closed = false;
        x_session::Rect where;
        std::thread user([&] {
            x_session::XSession eyes;
            const Window box = eyes.wait_for_window(platform::ui_text(caption), 10s);
            if (!box) return;
            where = eyes.geometry(box);
            shown = eyes.shows(
                box, [&](const picture::RgbPicture& c) { return shows_lines(c, pictures); }, 5s);
            int ok_x = 0, ok_y = 0;
            x_session::wait_until(
                [&] {
                    std::lock_guard lock(widgets.mutex);
                    ok_x = widgets.ok_x, ok_y = widgets.ok_y;
                    return widgets.seen;
                },
                5s);
            if (ok_x || ok_y) eyes.click(where.x + ok_x, where.y + ok_y);
            closed = eyes.wait_until_gone(platform::ui_text(caption), 5s);
            if (!closed) eyes.close_request(box);
        });
        Fl::add_timeout(30.0, close_forgotten_box);
        platform::message_box(caption, text, icons[n % 3]);
        Fl::remove_timeout(close_forgotten_box);
        user.join();
        if (!screen_width) screen_width = Fl::w();

        EXPECT_TRUE(shown) << "the box did not show every line as plain text";
        EXPECT_TRUE(closed) << "OK did not close the box";
        EXPECT_LE(where.width, screen_width);
        std::lock_guard lock(widgets.mutex);
        EXPECT_TRUE(widgets.seen);
        EXPECT_EQ(widgets.button_labels, std::vector<std::string>{"OK"});
    }
}

}  // namespace
