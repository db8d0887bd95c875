// The exact area sums that every decoder's means come from: cells of the board's size over
// pictures of any size, checked against each pixel times its exact share.
#include "platform/picture_codecs/area_means.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(AreaMeans, SumsAgreeWithPixelByPixelSums) {
    // The sums add rows that lie wholly inside one row of cells column by column first, in
    // 16 bits for at most 257 rows at a time; rows that cells cut are added one by one. The
    // exact sums must be those of every pixel times its exact share: for cells of up to 300
    // rows, one row and fractions of a row, and for uneven source rows of different heights.
    struct Case {
        const char* name;
        std::vector<int64_t> edges_x, edges_y;
    };
    std::vector<int64_t> uneven{0};
    for (int i = 0; uneven.back() < 4000; ++i) uneven.push_back(uneven.back() + 1 + (i * 7) % 5);
    const std::vector<Case> cases = {
        {"97 x 8401: cells of 300 rows", platform::pixel_edges(97), platform::pixel_edges(8401)},
        {"4001 x 300", platform::pixel_edges(4001), platform::pixel_edges(300)},
        {"61 x 19: cells smaller than pixels", platform::pixel_edges(61),
         platform::pixel_edges(19)},
        {"uneven rows", platform::pixel_edges(203), uneven},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t width = c.edges_x.size() - 1, height = c.edges_y.size() - 1;
        std::vector<uint8_t> rgb(width * height * 3);
        uint32_t seed = 777;
        for (uint8_t& v : rgb) v = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        // Runs of white and black rows too, so that long runs of the largest value add up.
        for (size_t y = height / 3; y < height / 2; ++y)
            std::fill_n(&rgb[y * width * 3], width * 3, y % 600 < 300 ? 255 : 0);
        const std::vector<uint64_t> sums =
            platform::area_sums(rgb.data(), c.edges_x, c.edges_y, 96, 28);
        std::vector<uint64_t> expected(sums.size(), 0);
        for (const platform::AxisShare& sy : platform::axis_shares(c.edges_y, 28))
            for (const platform::AxisShare& sx : platform::axis_shares(c.edges_x, 96))
                for (int ch = 0; ch < 3; ++ch)
                    expected[(static_cast<size_t>(sy.cell) * 96 + sx.cell) * 3 + ch] +=
                        rgb[(static_cast<size_t>(sy.source) * width + sx.source) * 3 + ch] *
                        static_cast<uint64_t>(sx.units) * static_cast<uint64_t>(sy.units);
        EXPECT_EQ(sums, expected);
    }
}

}  // namespace
