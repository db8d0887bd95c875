#include "apps/lumadex/picture_editing.h"

namespace lumadex {

std::uint8_t flipped(std::uint8_t v) {
    return v == 0 ? 1 : 0;
}

void draw_picture(BoardOutput& out, const SwrPicture& picture) {
    for (int y = 0; y < SwrPicture::kHeight; ++y)
        for (int x = 0; x < SwrPicture::kWidth; ++x)
            if (picture.lit(x, y))
                out.set_pixel(SwrPicture::kBoardX + x, SwrPicture::kBoardY + y, 1);
}

void PictureEditor::show_cursor_inverted() {
    out_.set_pixel(SwrPicture::kBoardX + x_, SwrPicture::kBoardY + y_,
                   flipped(picture_.value(x_, y_)));
}

void PictureEditor::restore_cursor() {
    out_.set_pixel(SwrPicture::kBoardX + x_, SwrPicture::kBoardY + y_,
                   picture_.lit(x_, y_) ? 1 : 0);
}

void PictureEditor::move_to(int x, int y) {
    restore_cursor();
    x_ = x;
    y_ = y;
    show_cursor_inverted();
    out_.clock().sleep_ms(kCommandPause_ms);
}

bool PictureEditor::pass(KeyboardPort& keyboard) {
    show_cursor_inverted();
    const KeySnapshot keys = keyboard.snapshot();
    if (keys.down(Key::Left) && x_ > 0) move_to(x_ - 1, y_);
    if (keys.down(Key::Right) && x_ < SwrPicture::kWidth - 1) move_to(x_ + 1, y_);
    if (keys.down(Key::Up) && y_ > 0) move_to(x_, y_ - 1);
    if (keys.down(Key::Down) && y_ < SwrPicture::kHeight - 1) move_to(x_, y_ + 1);
    if (keys.down(Key::Enter)) {
        picture_.set_value(x_, y_, flipped(picture_.value(x_, y_)));
        out_.clock().sleep_ms(kCommandPause_ms);
    }
    return !keys.down(Key::Escape);
}

void edit_picture_file(BoardOutput& out, KeyboardPort& keyboard, PictureFilePort& files,
                       const std::string& name) {
    out.new_line();
    out.set_led_rgb(kFileLed, 0, 255, 0);
    SwrPicture picture;
    if (auto bytes = files.read(name, SwrPicture::kBytes))
        picture = SwrPicture::from_file_bytes(*bytes);
    out.set_led_rgb(kFileLed, 0, 0, 0);

    out.clear_board();
    out.cursor().row = 5;
    draw_picture(out, picture);

    PictureEditor editor(out, picture);
    out.set_led_rgb(kKeyboardLed, 0, 255, 0);
    while (editor.pass(keyboard)) {
    }

    // Leaving always saves; a file that cannot be written loses the edits without a word.
    out.set_led_rgb(kFileLed, 255, 0, 0);
    files.write(name, picture.bytes());
    out.set_led_rgb(kFileLed, 0, 0, 0);
    out.set_led_rgb(kKeyboardLed, 255, 0, 0);
}

}  // namespace lumadex
