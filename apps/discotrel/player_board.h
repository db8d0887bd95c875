// The player's board: the LCD matrix board module bound by name, checked and started, and
// the pixel array, uploaded whole whenever the picture changed.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "apps/discotrel/pixel_array.h"
#include "modules/api/vantrel_module.h"
#include "shared/glyphs/text_layout.h"

namespace discotrel {

// The three exports the player calls. A missing export answers "" and is not called.
class BoardModule {
  public:
    virtual ~BoardModule() = default;
    virtual std::string init() = 0;
    virtual std::string start(int x, int y) = 0;
    virtual void setcommand(const char* line) = 0;
};

enum class BindFailure { None, Load, CardId, Start };

// The message of a failed binding (Windows-1252), shown with the caption kFailureCaption.
std::string_view bind_failure_text(BindFailure failure);
inline constexpr std::string_view kFailureCaption = "Fehler";
inline constexpr std::string_view kCardId = VANTREL_CARD_LCD_MATRIX;

// Field n (from 1) of a TAB-separated text; "" when the text has fewer fields.
std::string_view tab_field(std::string_view text, int n);

// Board regions: the time line and the status line, each a box and a text origin.
struct BoardLine {
    int box_x, box_y, box_width, box_height;
    int text_x, text_y;
};
inline constexpr BoardLine kTimeLine{2, 4, 124, 8, 3, 4};
inline constexpr BoardLine kStatusLine{2, 53, 124, 8, 3, 54};

// How many character cells of a line fit inside its box: a cell's glyph must end inside it.
// From x = 3 that is 20; a 21st glyph would reach into the frame, a 22nd wrap onto its left.
constexpr int line_cells(const BoardLine& line) {
    return (line.box_x + line.box_width - glyphs::kGlyphColumns - line.text_x) /
               glyphs::kCellWidth +
           1;
}

class BoardOutput {
  public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    // Card check, start at (0, 0), the wait, then the frame. On a failure nothing more runs.
    BindFailure bind(BoardModule& module, const Sleep& sleep);

    void fill_box(int x, int y, int width, int height, std::int32_t value) {
        pixels_.fill_box(x, y, width, height, value);
    }
    // Draws the text and uploads the whole picture.
    void show_text(int x, int y, std::string_view text, std::int32_t value);
    // Replaces a line's text: clears its box, then shows the text there.
    void show_line(const BoardLine& line, std::string_view text);
    // Uploads the whole picture, unless it is the very picture uploaded last: the board
    // shows that already, and a second upload would change no dot.
    void send_pixel_array();

    const PixelArray& pixels() const { return pixels_; }

  private:
    PixelArray pixels_;
    std::optional<PixelArray> sent_;  // the picture the board shows since the last upload
    BoardModule* module_ = nullptr;
};

}  // namespace discotrel
