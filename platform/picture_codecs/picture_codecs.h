// JPEG and JPEG 2000 pictures in and out. The decoders never end the program, whatever the
// input: every failure (truncated, corrupt, unsupported, oversized) returns nothing and
// describes itself in `error`.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Three bytes per pixel (red, green, blue), rows from the top, no padding.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

struct DecodeRequest {
    // The codecs may decode at a reduced size (JPEG: 1/2, 1/4 or 1/8 by DCT scaling; JPEG
    // 2000: dropping resolution levels) as long as the result stays at least this large.
    // The defaults ask for the full size.
    int min_width = INT_MAX;
    int min_height = INT_MAX;
    // Pictures with more pixels than this are refused before anything large is allocated.
    uint64_t max_pixels = 100'000'000;
};

std::optional<DecodedPicture> decode_jpeg(std::span<const uint8_t> file,
                                          const DecodeRequest& request,
                                          std::string* error = nullptr);

// A baseline JPEG file with three colour components; quality 1..100 on libjpeg's scale.
// Empty when encoding fails.
std::vector<uint8_t> encode_jpeg(const DecodedPicture& picture, int quality);

// JP2 files and bare J2K codestreams, told apart by their first bytes.
std::optional<DecodedPicture> decode_jpeg2000(std::span<const uint8_t> file,
                                              const DecodeRequest& request,
                                              std::string* error = nullptr);

enum class Jpeg2000Container { Codestream, Jp2 };

// Three components; compression_ratio 0 is lossless, otherwise the target ratio (e.g. 20).
// Empty when encoding fails.
std::vector<uint8_t> encode_jpeg2000(const DecodedPicture& picture, Jpeg2000Container container,
                                     float compression_ratio);

}  // namespace platform
