// Area-averaging scaling: each target pixel is the mean of the source area it covers, source
// pixels cut by the target pixel's edges counted by the fraction that lies inside.
#pragma once

#include <vector>

#include "apps/pixlane/bw_picture.h"

namespace pixlane {

// Scales `source` (any size, at least 1 × 1) to width × height, whatever the aspect ratio.
// Means are rounded to the nearest integer.
RgbImage area_scale(const RgbImage& source, int width, int height);

// The same means unrounded: red, green, blue per target pixel, row after row.
std::vector<double> area_means(const RgbImage& source, int width, int height);

}  // namespace pixlane
