// Area-averaging to the board's size and the threshold that follows it.
#include "apps/pixlane/area_scale.h"

#include <gtest/gtest.h>

#include <cmath>

#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_files.h"
#include "tests/apps/pixlane/test_pictures.h"

namespace pixlane {
namespace {

RgbImage grey_row(std::initializer_list<uint8_t> values) {
    RgbImage img(static_cast<int>(values.size()), 1);
    int x = 0;
    for (uint8_t v : values) std::fill_n(img.pixel(x++, 0), 3, v);
    return img;
}

TEST(AreaScale, MeansOfCoveredAreas) {
    struct Case {
        const char* name;
        RgbImage source;
        int width;
        std::vector<uint8_t> expected;  // grey values of the single target row
    };
    const std::vector<Case> cases = {
        {"halving: pairs", grey_row({0, 100, 200, 255}), 2, {50, 228}},
        {"3 to 2: the middle pixel split in halves", grey_row({0, 90, 180}), 2, {30, 150}},
        {"2 to 3: each target a third of a source or parts of two",
         grey_row({0, 90}),
         3,
         {0, 45, 90}},
        {"same size is unchanged", grey_row({7, 8, 9}), 3, {7, 8, 9}},
        {"to one pixel: the mean, rounded", grey_row({0, 0, 1}), 1, {0}},
        {"rounding up at one half", grey_row({0, 1}), 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbImage out = area_scale(c.source, c.width, 1);
        ASSERT_EQ(out.width, c.width);
        for (int x = 0; x < c.width; ++x) EXPECT_EQ(out.pixel(x, 0)[0], c.expected[x]) << x;
    }
}

TEST(AreaScale, ColourPartsAreAveragedSeparately) {
    RgbImage img(2, 2);
    const uint8_t values[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 4; ++i) std::copy_n(values[i], 3, img.pixel(i % 2, i / 2));
    const RgbImage out = area_scale(img, 1, 1);
    EXPECT_EQ(std::vector<uint8_t>(out.rgb.begin(), out.rgb.end()),
              (std::vector<uint8_t>{128, 128, 128}));
}

TEST(AreaScale, BothDirectionsWithFractionalEdges) {
    // 5 × 5 to 2 × 2: every target covers 2.5 × 2.5 sources. One black source pixel in the
    // centre lies a quarter in each target: 0.25 / 6.25 of black each.
    RgbImage img(5, 5, 255);
    std::fill_n(img.pixel(2, 2), 3, 0);
    const RgbImage out = area_scale(img, 2, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.pixel(i % 2, i / 2)[0], 245) << i;  // 255·(1−0.04)
}

// The same means computed the slow, obvious way: every source pixel weighted by the area it
// shares with the target pixel, in floating point.
RgbImage reference_scale(const RgbImage& src, int width, int height) {
    RgbImage out(width, height);
    const double sx = double(src.width) / width, sy = double(src.height) / height;
    for (int ty = 0; ty < height; ++ty)
        for (int tx = 0; tx < width; ++tx)
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int y = 0; y < src.height; ++y) {
                    const double oy =
                        std::min(y + 1.0, (ty + 1) * sy) - std::max(double(y), ty * sy);
                    if (oy <= 0) continue;
                    for (int x = 0; x < src.width; ++x) {
                        const double ox =
                            std::min(x + 1.0, (tx + 1) * sx) - std::max(double(x), tx * sx);
                        if (ox > 0) sum += ox * oy * src.pixel(x, y)[c];
                    }
                }
                out.pixel(tx, ty)[c] = static_cast<uint8_t>(std::lround(sum / (sx * sy)));
            }
    return out;
}

TEST(AreaScale, AgreesWithTheDirectComputation) {
    for (auto [w, h] : {std::pair{37, 23}, {300, 101}, {96, 28}, {1, 1}, {500, 3}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        RgbImage src(w, h);
        uint32_t seed = 12345;
        for (uint8_t& v : src.rgb)
            v = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        const RgbImage fast = area_scale(src, 96, 28), slow = reference_scale(src, 96, 28);
        for (size_t i = 0; i < fast.rgb.size(); ++i)
            ASSERT_NEAR(fast.rgb[i], slow.rgb[i], 1) << i;  // ties may round either way
    }
}

TEST(Conversion, BlackRectangleOn200x56) {
    // Black x 48 … 151, y 11 … 44 on white. Horizontally a board pixel covers 2 1/12 source
    // pixels, vertically exactly 2, so the left and right edge columns are 96 % black and
    // the top and bottom edge rows half black.
    const RgbImage source = rectangle_picture(200, 56, 48, 11, 152, 45);
    const std::vector<uint8_t> file = write_bmp(source);
    const RgbImage averaged = area_scale(*read_bmp(file), 96, 28);
    struct Probe {
        int x, y;
        uint8_t grey;
    };
    const Probe probes[] = {
        {40, 10, 0},  {23, 10, 10},  {22, 10, 255}, {72, 10, 10}, {73, 10, 255},
        {40, 5, 128}, {40, 22, 128}, {40, 4, 255},  {23, 5, 133},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(averaged.pixel(p.x, p.y)[0], p.grey) << p.x << "," << p.y;

    // The dark grey edge columns turn black, the half-grey rows (128) white.
    BwPicture expected;
    for (int y = 6; y <= 21; ++y)
        for (int x = 23; x <= 72; ++x) expected.set(x, y, true);
    const std::optional<BwPicture> picture = load_picture(FileKind::Bmp, file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(*picture, expected);
}

TEST(Conversion, GreyTurnsBlackWhenAnyPartIsBelow127) {
    // Three source pixels per board pixel across; `count` of them get the colour.
    struct Case {
        uint8_t r, g, b;
        int count;
        bool black;
    };
    const Case cases[] = {
        {0, 255, 255, 2, true},  // red 85
        {255, 0, 255, 2, true},  // green 85
        {255, 255, 0, 2, true},  // blue 85
        {0, 0, 0, 1, false},     // 170 each
        {65, 65, 65, 2, false},  // 128.3 each
        {62, 62, 62, 2, true},   // 126.3 each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.r) << "," << int(c.g) << "," << int(c.b) << " ×" << c.count);
        RgbImage img(288, 28, 255);
        for (int i = 0; i < c.count; ++i) {
            img.pixel(i, 0)[0] = c.r;
            img.pixel(i, 0)[1] = c.g;
            img.pixel(i, 0)[2] = c.b;
        }
        const std::optional<BwPicture> pic = load_picture(FileKind::Bmp, write_bmp(img));
        ASSERT_TRUE(pic);
        BwPicture expected;
        expected.set(0, 0, c.black);
        EXPECT_EQ(*pic, expected);
    }
}

}  // namespace
}  // namespace pixlane
