// A window's picture read as colours: a pixel's components, and whether an area is all of one
// colour, on plain pictures made here.
#include <gtest/gtest.h>

#include "shared/picture/rgb_picture.h"
#include "tools/x_session/x_session.h"

namespace {

using picture::RgbPicture;
using x_session::all_of;
using x_session::colour_at;
using x_session::Rect;
using x_session::Rgb;

constexpr int kWidth = 6, kHeight = 4;
// All six components differ, so a swapped channel in colour_at shows up.
const Rgb kGround{10, 20, 30}, kSpot{255, 128, 1};

// A 6 × 4 picture of the ground colour with a 2 × 2 spot at (3, 1).
RgbPicture spotted() {
    RgbPicture p;
    p.create(kWidth, kHeight, picture::rgb(kGround.r, kGround.g, kGround.b));
    // The spot covers x 3..4 and y 1..2. So (4, 2) is its last pixel and (5, 2) is ground.
    p.fill_rect(3, 1, 2, 2, picture::rgb(kSpot.r, kSpot.g, kSpot.b));
    return p;
}

TEST(PictureColours, APixelSplitsIntoItsComponents) {
    const RgbPicture p = spotted();
    EXPECT_EQ(colour_at(p, 0, 0), kGround);
    EXPECT_EQ(colour_at(p, 3, 1), kSpot);
    EXPECT_EQ(colour_at(p, 4, 2), kSpot);
    EXPECT_EQ(colour_at(p, 5, 2), kGround);
}

TEST(PictureColours, AnAreaIsOfOneColourOnlyWhenWhollyOnThePicture) {
    struct Case {
        const char* what;
        Rect area;
        Rgb colour;
        bool expected;
    };
    // An area that reaches off the picture is false even when every pixel on the picture matches.
    // For example, {4, 3, 3, 1} covers x 4..6 of row 3, where x 4 and 5 are ground, but x 6 is
    // past width 6.
    const Case cases[] = {
        {"the spot", {3, 1, 2, 2}, kSpot, true},
        {"one pixel of the spot", {4, 2, 1, 1}, kSpot, true},
        {"the spot and a pixel beside it", {3, 1, 3, 2}, kSpot, false},
        {"the ground left of the spot", {0, 0, 3, kHeight}, kGround, true},
        {"the whole picture", {0, 0, kWidth, kHeight}, kGround, false},
        {"reaching past the right edge", {4, 3, 3, 1}, kGround, false},
        {"reaching past the bottom", {0, 3, 1, 2}, kGround, false},
        {"starting left of the picture", {-1, 0, 2, 1}, kGround, false},
        {"starting above the picture", {0, -1, 1, 2}, kGround, false},
    };
    const RgbPicture p = spotted();
    for (const Case& c : cases) EXPECT_EQ(all_of(p, c.area, c.colour), c.expected) << c.what;
}

}  // namespace
