// Pictures from elsewhere (BMP, JPEG, JPEG 2000) turned into the boards' black-and-white form:
// decode, area-average to 96 × 28, threshold. The kind is found from the content, never from
// the file name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "apps/pixlane/black_and_white.h"
#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/bw_picture.h"

namespace pixlane {

enum class PictureKind { Bmp, Jpeg, Jpeg2000, Unknown };

PictureKind picture_kind(std::span<const uint8_t> file);

// How far the JPEG and JPEG 2000 decoders may reduce a large picture before it is averaged:
// the reduced picture keeps at least this many pixels per board pixel in each direction.
// JPEG's 1/8 scaling yields each 8 × 8 block's mean, so four suffice; JPEG 2000's lower
// resolution levels are wavelet low-passes, not box means, and need eight. With these the
// averages differ from those of the full picture by a few levels at most
// (kReducedDecodeTolerance), which can only move pixels that lie that close to the threshold.
inline constexpr int kJpegReducedMargin = 4;
inline constexpr int kJpeg2000ReducedMargin = 8;
inline constexpr int kReducedDecodeTolerance = 6;

// Decodes a BMP, JPEG or JPEG 2000 file. With `allow_reduced` the codecs may hand back a
// smaller picture (see above); without, the full picture. Pictures over `max_pixels` are
// refused (the fuzz targets lower it to keep each run short).
std::optional<RgbImage> decode_picture(std::span<const uint8_t> file, bool allow_reduced,
                                       std::string* error = nullptr,
                                       uint64_t max_pixels = kMaxPicturePixels);

// Decode, area-average to 96 × 28 and threshold (by the editor's rule unless `how` says
// otherwise).
std::optional<BwPicture> convert_picture(std::span<const uint8_t> file,
                                         std::string* error = nullptr,
                                         uint64_t max_pixels = kMaxPicturePixels,
                                         const BlackAndWhite& how = {});

}  // namespace pixlane
