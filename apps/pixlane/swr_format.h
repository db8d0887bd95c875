// The boards' SWR picture file and the editor's RAW file. Neither has a header: the size
// follows from the fixed picture size.
//
// SWR: 2688 bytes, one per pixel in row order; written 1 for black and 0 for white, read 0 as
// white and anything else as black.
// RAW: 8064 bytes, red, green and blue per pixel in the same order; written 0,0,0 for black
// and 255,255,255 for white, read by the colour threshold.
// Readers take what they are given: missing bytes at the end count as 0, bytes beyond the
// picture are ignored. They never fail.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "apps/pixlane/bw_picture.h"

namespace pixlane {

inline constexpr size_t kSwrSize = kPixelCount;
inline constexpr size_t kRawSize = kPixelCount * 3;

std::vector<uint8_t> write_swr(const BwPicture& picture);
BwPicture read_swr(std::span<const uint8_t> bytes);

std::vector<uint8_t> write_raw(const BwPicture& picture);
BwPicture read_raw(std::span<const uint8_t> bytes);

}  // namespace pixlane
