// Editing an SWR picture dot by dot on the LCD board: the arrow keys move a cursor dot that
// shows inverted, Enter flips the dot under it, Escape saves the picture to its file.
#pragma once

#include <string>

#include "apps/lumadex/board_output.h"
#include "apps/lumadex/console_ports.h"
#include "apps/lumadex/swr_picture.h"

namespace lumadex {

class PictureEditor {
  public:
    PictureEditor(BoardOutput& out, SwrPicture& picture) : out_(out), picture_(picture) {}

    // One pass: shows the cursor dot, takes the keyboard snapshot, then acts on the keys in
    // the order left, right, up, down, Enter. Returns false when Escape was down, after the
    // other keys.
    bool pass(KeyboardPort& keyboard);

    int x() const { return x_; }
    int y() const { return y_; }

  private:
    void show_cursor_inverted();
    void restore_cursor();
    void move_to(int x, int y);

    BoardOutput& out_;
    SwrPicture& picture_;
    int x_ = 0, y_ = 0;
};

// The flip of one pixel byte. A lit pixel becomes 0 whatever its byte, so pictures whose lit
// bytes are not 1 can be edited too.
std::uint8_t flipped(std::uint8_t v);

// The whole "edit" command: load (or start dark), draw, edit until Escape, save.
void edit_picture_file(BoardOutput& out, KeyboardPort& keyboard, PictureFilePort& files,
                       const std::string& name);

// Draws the lit pixels of a picture onto the board, one pixel command each.
void draw_picture(BoardOutput& out, const SwrPicture& picture);

}  // namespace lumadex
