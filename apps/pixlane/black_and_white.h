// The last steps of turning a picture into the boards' form: fitting it into 96 × 28, and
// making each of the 96 × 28 averages black or white, by a threshold or by dithering.
//
// A pixel's level is its darkest part, the least of red, green and blue: the editor's rule
// (white when each part is 127 or more) is "white when the level is 127 or more", and the
// threshold and the dithers all compare levels.
#pragma once

#include <optional>
#include <string_view>

#include "apps/pixlane/bw_picture.h"

namespace pixlane {

enum class Dither { Off, FloydSteinberg, Atkinson, Ordered };

struct BlackAndWhite {
    int threshold = kWhiteFrom;  // a level from here up is white
    // Dithering spreads each average's distance from pure black or white over its
    // neighbours (Floyd-Steinberg, Atkinson), or compares it with a 4 × 4 Bayer pattern of
    // thresholds around `threshold` (ordered), so that areas keep their mean brightness.
    Dither dither = Dither::Off;
    // Keep the aspect ratio: the picture fills the board's width or height, centred, with
    // white bars; otherwise it is stretched to 96 × 28 as the editor does.
    bool fit = false;
};

// "floyd-steinberg", "atkinson", "ordered"; nullopt for any other name.
std::optional<Dither> dither_named(std::string_view name);

// The decoded picture area-averaged to 96 × 28, stretched or fitted.
RgbImage scale_to_board(const RgbImage& decoded, bool fit);

// Its two steps, for pictures averaged elsewhere: the size that a picture of width × height
// is averaged to (96 × 28, or fitted: the side that fills the board and the other in
// proportion, at least 1), and the averages of that size on the board, centred between white
// bars.
struct BoardArea {
    int width, height;
};
BoardArea board_area(int width, int height, bool fit);
RgbImage place_on_board(const RgbImage& averages);

// The 96 × 28 averages made black and white.
BwPicture to_black_and_white(const RgbImage& averages, const BlackAndWhite& how);

}  // namespace pixlane
