// Smooth scaling of the board picture to the window's inner size.
#include <gtest/gtest.h>

#include "modules/frame/board_picture.h"

using picture::rgb;
using picture::RgbPicture;

namespace {

// Creates the destination at the requested size, filled with 0, so that scale_smooth takes the
// output size from the destination and fills every one of its pixels from the const source.
RgbPicture scaled(const RgbPicture& src, int w, int h) {
    RgbPicture dst;
    dst.create(w, h, 0);
    vantrel::scale_smooth(src, dst);
    return dst;
}

// Extracts one 8-bit channel of a packed colour; for example, shift 16 of 0x00123456 gives 0x12,
// and shift 0 gives 0x56.
int channel(std::uint32_t c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

}  // namespace

TEST(PictureScaling, UniformPicturesStayUniformAtAnySize) {
    RgbPicture src;
    src.create(513, 257, rgb(140, 166, 106));
    // Covers doubling, shrinking on both axes, the same size, a single pixel and an uneven
    // stretch; any blending error would show up as a pixel off the fill colour.
    for (auto [w, h] : {std::pair{1026, 514}, {300, 100}, {513, 257}, {1, 1}, {2000, 40}}) {
        const RgbPicture dst = scaled(src, w, h);
        for (std::uint32_t px : dst.pixels) ASSERT_EQ(px, rgb(140, 166, 106)) << w << "x" << h;
    }
}

TEST(PictureScaling, InterpolatesBetweenPixelsInsteadOfRepeatingThem) {
    RgbPicture src;
    src.create(2, 1, rgb(0, 0, 0));
    src.at(1, 0) = rgb(200, 100, 40);
    const RgbPicture dst = scaled(src, 8, 1);
    EXPECT_EQ(dst.at(0, 0), rgb(0, 0, 0));
    EXPECT_EQ(dst.at(7, 0), rgb(200, 100, 40));
    for (int i = 1; i < 8; ++i) {  // every channel rises monotonically left to right
        for (int shift : {0, 8, 16})
            EXPECT_LE(channel(dst.at(i - 1, 0), shift), channel(dst.at(i, 0), shift));
    }
    // A value strictly between 0 and 200 at the midpoint shows that the pixel was blended, not
    // copied from the nearest source pixel.
    EXPECT_GT(channel(dst.at(4, 0), 16), 0);
    EXPECT_LT(channel(dst.at(4, 0), 16), 200);
}

TEST(PictureScaling, ADotKeepsItsPlaceAtTwiceTheSize) {
    RgbPicture src;
    src.create(513, 257, rgb(140, 166, 106));
    // Pixels 1 to 3 on both axes are the 3 × 3 square of dot (0, 0); at double size its centre (2,
    // 2) maps to (4, 4).
    src.fill_rect(1, 1, 3, 3, rgb(31, 43, 23));  // dot (0, 0)
    const RgbPicture dst = scaled(src, 1026, 514);
    EXPECT_EQ(dst.at(4, 4), rgb(31, 43, 23));
    EXPECT_EQ(dst.at(20, 20), rgb(140, 166, 106));
    EXPECT_EQ(dst.at(1025, 513), rgb(140, 166, 106));
}
