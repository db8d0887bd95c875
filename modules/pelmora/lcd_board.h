// The LCD matrix board: 128 × 64 dots on a 513 × 257 board picture, the off-screen 1-bit
// Array, the backlight, and the command language that draws on them.
#pragma once

#include <array>
#include <cstdint>

#include "modules/frame/board_device.h"
#include "shared/board/board_geometry.h"
#include "shared/glyphs/glyph_table.h"

namespace pelmora {

constexpr int kDotsX = board::kLcdWidth;
constexpr int kDotsY = board::kLcdHeight;
constexpr int kPictureWidth = 4 * kDotsX + 1;   // 513
constexpr int kPictureHeight = 4 * kDotsY + 1;  // 257
constexpr int kArrayBytes = kDotsX / 8 * kDotsY;

struct ColourPair {
    std::uint32_t background;
    std::uint32_t dot;
};
constexpr ColourPair kLightOff = {picture::rgb(140, 166, 106), picture::rgb(31, 43, 23)};
constexpr ColourPair kLightOn = {picture::rgb(66, 108, 253), picture::rgb(1, 13, 52)};

// Where a drawing command puts its dots.
enum class Target { Board, Array };

class LcdBoard final : public vantrel::BoardDevice {
  public:
    const vantrel::ModuleTexts& texts() const override;
    int picture_width() const override { return kPictureWidth; }
    int picture_height() const override { return kPictureHeight; }
    bool scales_to_window() const override { return true; }
    void create_picture() override;
    void execute(const vantrel::CommandLine& line) override;
    void display_started() override { fill_board(); }

    // Drawing primitives the commands are made of. Board dots are shown one by one.
    void set_dot(Target target, long long x, long long y, bool lit);
    void draw_box(Target target, long long x, long long y, long long w, long long h, bool lit);
    void draw_line(Target target, long long x, long long y, long long w, long long h, bool lit);
    void draw_text(Target target, long long x, long long y, std::string_view text, bool lit);
    void write_array_byte(long long n, std::int32_t value);
    void clear_array() { array_.fill(0); }
    void update_board();
    void clear_board();
    void set_light(bool on);
    void scroll_board(long long rows, bool up);
    void scroll_array(long long rows, bool up);

    // Inspection (tests, benchmarks).
    bool array_dot(int x, int y) const;
    std::uint8_t array_byte(int n) const { return array_[static_cast<size_t>(n)]; }
    ColourPair colours() const;
    std::uint32_t picture_pixel(int x, int y);

  private:
    void paint_dot(picture::RgbPicture& p, int x, int y, std::uint32_t colour) const;
    void fill_board();  // background everywhere, not shown

    std::array<std::uint8_t, kArrayBytes> array_{};  // 16 bytes a row, MSB the leftmost dot
    ColourPair colours_ = kLightOff;                 // guarded by the picture's lock
    // What the board's dot squares show, in the Array's layout; valid when every square is
    // known to be in one of the current colours. Guarded by the picture's lock.
    std::array<std::uint8_t, kArrayBytes> painted_{};
    bool painted_valid_ = false;
};

}  // namespace pelmora
