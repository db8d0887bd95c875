/*
 * Turns a picture into per-channel area means at a target size, using the sums that
 * platform::area_sums computes from the source's pixel edges. area_scale rounds the means into an
 * RgbImage, and area_means keeps them as doubles. Both go through the same local helper and divide
 * each sum by the source's pixel count.
 */
#include "apps/pixlane/area_scale.h"

#include <cstdint>
#include <vector>

#include "platform/picture_codecs/area_means.h"

namespace pixlane {
namespace {

std::vector<uint64_t> area_sums(const RgbImage& source, int width, int height) {
    return platform::area_sums(source.rgb.data(), platform::pixel_edges(source.width),
                               platform::pixel_edges(source.height), width, height);
}

}  // namespace

RgbImage area_scale(const RgbImage& source, int width, int height) {
    const std::vector<uint64_t> sums = area_sums(source, width, height);
    // The divisor is computed in 64 bits so that a large source cannot overflow int. Adding half
    // of it before the integer division rounds to nearest: a sum of 250 over an area of 100 gives
    // (250 + 50) / 100 = 3.
    const uint64_t area = static_cast<uint64_t>(source.width) * source.height;
    RgbImage out(width, height);
    // The loop assumes one sum per byte of out.rgb, that is red, green and blue for each target
    // pixel, row after row.
    for (size_t i = 0; i < sums.size(); ++i)
        out.rgb[i] = static_cast<uint8_t>((sums[i] + area / 2) / area);
    return out;
}

std::vector<double> area_means(const RgbImage& source, int width, int height) {
    const std::vector<uint64_t> sums = area_sums(source, width, height);
    // A double divisor keeps the fractional part that area_scale rounds away. The same sum of 250
    // over 100 gives 2.5 here.
    const double area = static_cast<double>(source.width) * source.height;
    std::vector<double> out(sums.size());
    for (size_t i = 0; i < sums.size(); ++i) out[i] = static_cast<double>(sums[i]) / area;
    return out;
}

}  // namespace pixlane
