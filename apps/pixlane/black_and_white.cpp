#include "apps/pixlane/black_and_white.h"

#include <algorithm>
#include <array>
#include <vector>

#include "apps/pixlane/area_scale.h"

namespace pixlane {
namespace {

struct Spread {
    int dx, dy, weight;
};

// Where an error goes, and the common denominator of the weights.
struct ErrorDiffusion {
    std::array<Spread, 6> to;
    int count, denominator;
};
constexpr ErrorDiffusion kFloydSteinberg = {{{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}}, 4, 16};
// Atkinson passes on only six eighths of the error, which keeps light and dark areas clean.
constexpr ErrorDiffusion kAtkinson = {
    {{{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}}, 6, 8};

constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

int level(const RgbImage& picture, int x, int y) {
    const uint8_t* p = picture.pixel(x, y);
    return std::min({p[0], p[1], p[2]});
}

BwPicture diffuse(const RgbImage& averages, int threshold, const ErrorDiffusion& how) {
    // Levels and the errors they gather, left to right, top to bottom.
    std::vector<double> value(kPixelCount);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            value[y * kPictureWidth + x] = level(averages, x, y);
    BwPicture out;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const double v = value[y * kPictureWidth + x];
            const bool white = v >= threshold;
            out.set(x, y, !white);
            const double error = v - (white ? 255 : 0);
            for (int i = 0; i < how.count; ++i) {
                const int tx = x + how.to[i].dx, ty = y + how.to[i].dy;
                if (tx < 0 || tx >= kPictureWidth || ty >= kPictureHeight) continue;
                value[ty * kPictureWidth + tx] += error * how.to[i].weight / how.denominator;
            }
        }
    }
    return out;
}

}  // namespace

std::optional<Dither> dither_named(std::string_view name) {
    if (name == "floyd-steinberg") return Dither::FloydSteinberg;
    if (name == "atkinson") return Dither::Atkinson;
    if (name == "ordered") return Dither::Ordered;
    return std::nullopt;
}

BoardArea board_area(int width, int height, bool fit) {
    if (!fit) return {kPictureWidth, kPictureHeight};
    // The side that fills the board, and the other in proportion (at least one pixel).
    const long long w = width, h = height;
    BoardArea area{kPictureWidth, kPictureHeight};
    if (w * kPictureHeight >= h * kPictureWidth)
        area.height = static_cast<int>(std::max(1LL, (h * kPictureWidth + w / 2) / w));
    else
        area.width = static_cast<int>(std::max(1LL, (w * kPictureHeight + h / 2) / h));
    return area;
}

RgbImage place_on_board(const RgbImage& averages) {
    if (averages.width == kPictureWidth && averages.height == kPictureHeight) return averages;
    RgbImage out(kPictureWidth, kPictureHeight, 255);
    const int left = (kPictureWidth - averages.width) / 2;
    const int top = (kPictureHeight - averages.height) / 2;
    for (int y = 0; y < averages.height; ++y)
        std::copy_n(averages.pixel(0, y), averages.width * 3, out.pixel(left, top + y));
    return out;
}

RgbImage scale_to_board(const RgbImage& decoded, bool fit) {
    const BoardArea area = board_area(decoded.width, decoded.height, fit);
    return place_on_board(area_scale(decoded, area.width, area.height));
}

BwPicture to_black_and_white(const RgbImage& averages, const BlackAndWhite& how) {
    switch (how.dither) {
        case Dither::FloydSteinberg:
            return diffuse(averages, how.threshold, kFloydSteinberg);
        case Dither::Atkinson:
            return diffuse(averages, how.threshold, kAtkinson);
        case Dither::Ordered:
            break;
        case Dither::Off:
            return threshold(averages, how.threshold);
    }
    // Sixteen thresholds 16 apart, centred on the threshold: levels around it come out as
    // regular patterns of black and white in their proportion.
    BwPicture out;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            const int t = how.threshold - 128 + kBayer[y % 4][x % 4] * 16 + 8;
            out.set(x, y, level(averages, x, y) < t);
        }
    return out;
}

}  // namespace pixlane
