/*
 * Draws LCD dots in one of two places: onto the board picture, where each dot is painted and shown
 * at once, or into the off-screen 1-bit Array, which update_board later copies onto the picture.
 * painted_ mirrors what the picture's dot squares show, in the Array's layout, so update_board
 * repaints only the bytes that differ. fill_board resets that mirror and scroll_board invalidates
 * it. Picture pixels, colours_ and painted_ are touched only inside the surface picture's edit,
 * change or read callbacks. Until create_picture has made the picture, board drawing paints
 * nothing.
 */
#include "modules/pelmora/lcd_board.h"

#include <algorithm>
#include <cmath>

#include "modules/frame/module_frame.h"
#include "shared/glyphs/text_layout.h"

namespace pelmora {
namespace {

// Columns 0..kDotsX-1 and rows 0..kDotsY-1; negative coordinates fail the first tests, so callers
// may pass any long long.
bool on_board(long long x, long long y) {
    return x >= 0 && x < kDotsX && y >= 0 && y < kDotsY;
}

}  // namespace

void LcdBoard::create_picture() {
    surface().picture().edit([&](picture::RgbPicture& p) {
        if (p.empty()) p.create(kPictureWidth, kPictureHeight, colours_.background);
    });
}

// Dot (x, y) owns the 4 × 4 pixel cell starting at (4x, 4y) and fills the 3 × 3 square at offset
// 1, leaving a background grid line on each cell's top and left; the one extra pixel in width and
// height closes the grid. For example, dot (2, 1) fills pixels 9..11 across and 5..7 down. There
// is no bounds check, so callers must pass an on-board dot.
void LcdBoard::paint_dot(picture::RgbPicture& p, int x, int y, std::uint32_t colour) const {
    std::uint32_t* row = &p.at(4 * x + 1, 4 * y + 1);
    for (int r = 0; r < 3; ++r, row += p.width) row[0] = row[1] = row[2] = colour;
}

// Both targets use the same addressing: byte y * 16 + x / 8, bit 0x80 >> (x % 8). For example, dot
// (9, 2) is byte 33, bit 0x40.
void LcdBoard::set_dot(Target target, long long x, long long y, bool lit) {
    // Dots off the board change nothing, on the board picture and in the Array alike.
    if (!on_board(x, y)) return;
    if (target == Target::Array) {
        std::uint8_t& byte = array_[static_cast<size_t>(y * 16 + x / 8)];
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
        byte = lit ? byte | bit : byte & ~bit;
        return;
    }
    // A board dot also records its new state in painted_, so a later update_board compares against
    // what is really shown. An empty picture returns false, which skips the show.
    const bool drawn = surface().picture().edit([&](picture::RgbPicture& p) {
        if (p.empty()) return false;
        paint_dot(p, static_cast<int>(x), static_cast<int>(y),
                  lit ? colours_.dot : colours_.background);
        std::uint8_t& shown = painted_[static_cast<size_t>(y * 16 + x / 8)];
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
        shown = lit ? shown | bit : shown & ~bit;
        return true;
    });
    if (drawn) surface().show();
}

// Clipping first means a box hanging off the board still costs only its visible dots. For example,
// x = -2, w = 5 gives columns 0..2. A W or H of 0 or less leaves i1 <= i0 or j1 <= j0, so nothing
// is drawn. Each dot goes through set_dot, so board boxes are shown dot by dot.
void LcdBoard::draw_box(Target target, long long x, long long y, long long w, long long h,
                        bool lit) {
    // Column by column, left to right, each top to bottom; only the part on the board counts.
    const long long i0 = std::max(x, 0LL), i1 = std::min(x + w, static_cast<long long>(kDotsX));
    const long long j0 = std::max(y, 0LL), j1 = std::min(y + h, static_cast<long long>(kDotsY));
    for (long long i = i0; i < i1; ++i)
        for (long long j = j0; j < j1; ++j) set_dot(target, i, j, lit);
}

// Steps one unit at a time along the longer axis and by the ratio along the shorter one, rounding
// each position to the nearest dot. The first dot is always attempted, even when the line goes no
// further.
void LcdBoard::draw_line(Target target, long long x, long long y, long long w, long long h,
                         bool lit) {
    set_dot(target, x, y, lit);
    // W and H count the first dot, hence the minus one. For example, W = 10, H = 4 gives dx = 9,
    // dy = 3, step_y about 1/3, and the line ends at (x + 9, y + 3).
    long long dx = w - 1, dy = h - 1;
    const bool leftwards = dx < 0, upwards = dy < 0;
    if (leftwards) dx = -dx;
    if (upwards) dy = -dy;
    // Single precision throughout: the board's lines depend on its rounding.
    float step_x = 1.0f, step_y = 1.0f;
    // With equal extents both steps stay 1, which makes a true diagonal. With W = H = 1 the first
    // step already exceeds dx = 0, so only the first dot is set.
    if (dx > dy) {
        step_y = static_cast<float>(dy) / static_cast<float>(dx);
    } else if (dx < dy) {
        step_x = static_cast<float>(dx) / static_cast<float>(dy);
    }
    if (leftwards) step_x = -step_x;
    if (upwards) step_y = -step_y;

    float ax = 0.0f, ay = 0.0f;
    for (;;) {
        const float next_x = ax + step_x, next_y = ay + step_y;
        // Past 2^24 a float sum stops growing; the line would repeat its last dot for ever.
        if (next_x == ax && next_y == ay) return;
        ax = next_x, ay = next_y;
        // The bounds are compared as doubles so that a dx or dy too large for a float to hold
        // exactly is not rounded.
        if (static_cast<double>(std::fabs(ax)) > static_cast<double>(dx) ||
            static_cast<double>(std::fabs(ay)) > static_cast<double>(dy))
            return;
        // llround rounds halves away from zero, so a position of 0.5 lands on dot 1 and -0.5 lands
        // on dot -1.
        const long long px = x + std::llround(ax), py = y + std::llround(ay);
        // Both coordinates only move away once past an edge in their direction of travel.
        if ((step_x > 0 && px >= kDotsX) || (step_x < 0 && px < 0) ||
            (step_y > 0 && py >= kDotsY) || (step_y < 0 && py < 0))
            return;
        set_dot(target, px, py, lit);
    }
}

// The glyph style follows the target. Every glyph dot goes through set_dot, so text running off
// the board is clipped dot by dot, and board text appears as it is drawn.
void LcdBoard::draw_text(Target target, long long x, long long y, std::string_view text, bool lit) {
    const auto style =
        target == Target::Array ? glyphs::GlyphStyle::Array : glyphs::GlyphStyle::Board;
    glyphs::draw_text(x, y, text, style, [&](int dx, int dy) { set_dot(target, dx, dy, lit); });
}

// Only the low 8 bits are stored. For example, N = 33 is row 2, dots 8..15, and a value of $F0
// lights dots 8..11 and clears dots 12..15.
void LcdBoard::write_array_byte(long long n, std::int32_t value) {
    if (n < 0 || n >= kArrayBytes) return;
    array_[static_cast<size_t>(n)] = static_cast<std::uint8_t>(value & 0xFF);
}

// There is no bounds check; x and y must be on the board.
bool LcdBoard::array_dot(int x, int y) const {
    return (array_[static_cast<size_t>(y * 16 + x / 8)] >> (7 - x % 8)) & 1;
}

// The work is done inside change, whose callback reports whether any pixel was altered.
void LcdBoard::update_board() {
    surface().picture().change([&](picture::RgbPicture& p) {
        if (p.empty()) return false;
        // Only the Array bytes that differ from what the board shows are painted again: the
        // CD player sends the whole picture on every pass, and most passes change nothing.
        bool changed = false;
        for (int n = 0; n < kArrayBytes; ++n) {
            // While painted_valid_ is false, as after a scroll or before the first fill, every
            // byte is repainted.
            if (painted_valid_ && array_[n] == painted_[n]) continue;
            // Byte n covers dots x0..x0 + 7 of row y, with bit 7 as the leftmost. For example, n =
            // 33 gives y = 2, x0 = 8.
            const int y = n / 16, x0 = (n % 16) * 8;
            for (int b = 0; b < 8; ++b)
                paint_dot(p, x0 + b, y,
                          (array_[n] << b) & 0x80 ? colours_.dot : colours_.background);
            painted_[n] = array_[n];
            changed = true;
        }
        painted_valid_ = true;
        return changed;
    });
    // Shown whether or not a dot changed; the display passes an unchanged picture over.
    surface().show();
}

// An all-zero painted_ matches a picture filled with background, so the mirror becomes valid at
// once, but only if the picture exists. The Array is left untouched.
void LcdBoard::fill_board() {
    surface().picture().edit([&](picture::RgbPicture& p) {
        std::fill(p.pixels.begin(), p.pixels.end(), colours_.background);
        painted_.fill(0);
        painted_valid_ = !p.empty();
    });
}

// Because the Array is kept, the next update_board repaints exactly the nonzero Array bytes.
void LcdBoard::clear_board() {
    fill_board();
    surface().show();
}

void LcdBoard::set_light(bool on) {
    surface().picture().edit([&](picture::RgbPicture& p) {
        // Pixels are recoloured by exact value, including the grid lines. Dots keep their lit or
        // unlit state, so painted_ stays valid. Switching to the state already in force matches no
        // pixel and only reassigns colours_.
        const ColourPair from = on ? kLightOff : kLightOn, to = on ? kLightOn : kLightOff;
        for (std::uint32_t& px : p.pixels) {
            if (px == from.background) {
                px = to.background;
            } else if (px == from.dot) {
                px = to.dot;
            }
        }
        colours_ = to;
    });
    surface().show();
}

// Moves picture rows, not Array bytes. Negative counts do nothing.
void LcdBoard::scroll_board(long long rows, bool up) {
    if (rows < 0) return;
    surface().picture().edit([&](picture::RgbPicture& p) {
        if (p.empty()) return;
        painted_valid_ = false;  // the dot rows moved; the next update paints every dot
        // Each dot row is 4 pixel rows. For example, rows = 8 moves 32 pixel rows. The shift is
        // clamped to the picture's height, so a large count leaves only background.
        const long long shift = std::min(4 * rows, static_cast<long long>(p.height));
        const size_t moved = static_cast<size_t>(p.height - shift) * p.width;
        const size_t gap = static_cast<size_t>(shift) * p.width;
        auto* px = p.pixels.data();
        // The source and destination overlap, so moving up copies forwards and moving down copies
        // backwards; the rows uncovered are filled with background.
        if (up) {
            std::copy(px + gap, px + gap + moved, px);
            std::fill(px + moved, px + moved + gap, colours_.background);
        } else {
            std::copy_backward(px, px + moved, px + moved + gap);
            std::fill(px, px + gap, colours_.background);
        }
    });
    surface().show();
}

// Moves only the Array; the board changes at the next update_board.
void LcdBoard::scroll_array(long long rows, bool up) {
    if (rows < 0) return;
    // One row is 16 bytes. A count of 64 rows or more is clamped to the whole Array, which is then
    // all cleared.
    const size_t shift = static_cast<size_t>(std::min(rows, static_cast<long long>(kDotsY))) * 16;
    auto* a = array_.data();
    if (up) {
        std::copy(a + shift, a + kArrayBytes, a);
        std::fill(a + kArrayBytes - shift, a + kArrayBytes, 0);
    } else {
        std::copy_backward(a, a + kArrayBytes - shift, a + kArrayBytes);
        std::fill(a, a + shift, 0);
    }
}

// Reads colours_ under the picture's lock that guards it; the const_cast lets a const caller reach
// surface().
ColourPair LcdBoard::colours() const {
    return const_cast<LcdBoard*>(this)->surface().picture().read(
        [&](const picture::RgbPicture&) { return colours_; });
}

// There is no bounds check on x or y.
std::uint32_t LcdBoard::picture_pixel(int x, int y) {
    return surface().picture().read([&](const picture::RgbPicture& p) { return p.at(x, y); });
}

}  // namespace pelmora
