/*
 * Keeps one colour number per LED and paints a lit LED as a full-height bar in that colour, or in
 * black when it is off. Painting goes through the surface picture's edit callback, and the picture
 * is shown only when something was painted. Setting a colour repaints nothing; only set_state
 * draws.
 */
#include "modules/quistel/led_board.h"

#include "modules/frame/module_frame.h"

namespace quistel {
namespace {

// Valid LEDs are 0..kLedCount-1; any other number is ignored.
bool is_led(std::int32_t led) {
    return led >= 0 && led < kLedCount;
}

}  // namespace

void LedBoard::create_picture() {
    surface().picture().edit([](picture::RgbPicture& p) {
        if (p.empty()) p.create(kPictureWidth, kPictureHeight, picture::rgb(0, 0, 0));
    });
}

void LedBoard::set_colour(std::int32_t led, std::int32_t colour_number) {
    if (is_led(led)) colours_[static_cast<size_t>(led)] = colour_number;
}

void LedBoard::set_state(std::int32_t led, bool lit) {
    if (!is_led(led)) return;
    const std::uint32_t colour =
        lit ? pixel_of_colour_number(colours_[static_cast<size_t>(led)]) : picture::rgb(0, 0, 0);
    const bool drawn = surface().picture().edit([&](picture::RgbPicture& p) {
        if (p.empty()) return false;
        // LED n covers pixels 20n..20n + 19 across. For example, LED 2 fills columns 40..59 from
        // top to bottom.
        p.fill_rect(led * kLedWidth, 0, kLedWidth, kPictureHeight, colour);
        return true;
    });
    if (drawn) surface().show();
}

std::uint32_t LedBoard::picture_pixel(int x, int y) {
    return surface().picture().read([&](const picture::RgbPicture& p) { return p.at(x, y); });
}

}  // namespace quistel
