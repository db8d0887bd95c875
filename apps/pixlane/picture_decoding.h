// Pictures from elsewhere (BMP, PNG, JPEG, JPEG 2000) turned into the boards' black-and-white
// form: decode, area-average to 96 × 28, threshold. The kind is found from the content, never
// from the file name. Transparent parts of a PNG count as white: each pixel is composited over
// white by its alpha.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "apps/pixlane/black_and_white.h"
#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/bw_picture.h"
#include "platform/os/contained_work.h"

namespace pixlane {

enum class PictureKind { Bmp, Png, Jpeg, Jpeg2000, Unknown };

PictureKind picture_kind(std::span<const uint8_t> file);

// Why a file of no picture kind cannot be decoded.
inline constexpr const char* kUnknownPictureReason = "not a BMP, PNG, JPEG or JPEG 2000 file";

// JPEG and PNG pictures are averaged row by row from the full-size decode: exact (a PNG from
// all its bits, 16 where it has them, and its alpha unrounded). JPEG 2000 pictures
// are decoded at the lowest resolution level that keeps this many samples per board pixel in
// each direction; their averages then lie within bounds of the full decode's that the
// wavelet filters give for each board pixel. Board pixels whose means lie within their bounds
// of the threshold could go either way (unless another of their means is surely below it: then they
// are black): the parts of the picture they cover are decoded again at full size, part after part.
// So every board pixel comes out as the full decode would give it.
inline constexpr int kJpeg2000SamplesPerPixel = 8;

// Decodes a BMP, PNG, JPEG or JPEG 2000 file (a PNG over white, each pixel rounded to 8 bits).
// With `allow_reduced` a JPEG 2000 picture may come back smaller (see above); without, the
// full picture. Pictures over `max_pixels` are
// refused (the fuzz targets lower it to keep each run short).
std::optional<RgbImage> decode_picture(std::span<const uint8_t> file, bool allow_reduced,
                                       std::string* error = nullptr,
                                       uint64_t max_pixels = kMaxPicturePixels);

// Decode, area-average to 96 × 28 and threshold by the editor's rule: the result of the full
// decode, averaged. Other thresholds, dithering or fitting (`how`) work on the full decode's
// averages too.
std::optional<BwPicture> convert_picture(std::span<const uint8_t> file,
                                         std::string* error = nullptr,
                                         uint64_t max_pixels = kMaxPicturePixels,
                                         const BlackAndWhite& how = {});

// The same in a child process with a time and memory limit: whatever a decoder does with a
// file (abort, crash, hang, take all memory), the program goes on, and the failure is an
// error like any unreadable file's. On Windows the child is the program itself, started in a
// hidden mode: its main serves kContainedWorks first (platform/os/contained_work.h). `work`
// is the conversion's entry of that table; a test hands in one of its own.
inline constexpr std::chrono::milliseconds kDecodeTimeLimit{60'000};
inline constexpr std::chrono::seconds kDecodeProcessorTimeLimit{20};
inline constexpr uint64_t kDecodeMemoryLimit = uint64_t{2} << 30;
extern const platform::ContainedWork kConversionWork;
extern const platform::ContainedWork kContainedWorks[1];
std::optional<BwPicture> convert_picture_contained(
    std::span<const uint8_t> file, std::string* error = nullptr, const BlackAndWhite& how = {},
    const platform::ContainedWork& work = kConversionWork);

}  // namespace pixlane
