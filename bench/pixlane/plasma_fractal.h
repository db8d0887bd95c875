// The 4000 × 3000 plasma fractal that the JPEG 2000 benchmarks decode besides the photo:
// diamond-square midpoint displacement, one independent field per colour channel, so the
// picture is smooth clouds with detail at every scale down to single pixels. Each channel's
// board-sized means spread around mid-grey, so many board pixels lie near the threshold and
// the reduced decode has to fetch their areas again at full size: the hard case for the
// JPEG 2000 path, where the photo's flat areas are the easy one.
//
// Made by integer arithmetic from a fixed seed: the same bytes on every machine and compiler,
// in well under a second. Saved as a lossy JP2 of about 9.5 MB (kPlasmaRatio), the size such
// a picture gets from a common converter at its middle quality.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/pixlane/picture_files.h"
#include "bench/pixlane/test_photo.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "tests/support/picture_layouts.h"

namespace bench_pictures {

namespace plasma {

// The lattice starts as random heights every kCoarseStep samples (a 5 × 4 grid covering
// 4096 × 3072) and is refined by halving the step down to 1; the picture is its top-left
// corner.
inline constexpr int kCoarseStep = 1024;
inline constexpr int kLatticeWidth = 4 * kCoarseStep + 1;
inline constexpr int kLatticeHeight = 3 * kCoarseStep + 1;
// Heights are integers (exact on every machine): the coarse points lie within ±kStartAmplitude, and
// each halving of the step scales the displacement by kRoughnessNum / kRoughnessDen. A ratio
// between 1/2 (smooth, little fine detail) and 1 (noise) gives clouds that still have
// visible grain at the pixel level, as a photographed texture would.
inline constexpr int32_t kStartAmplitude = 1 << 22;
inline constexpr int32_t kRoughnessNum = 6;
inline constexpr int32_t kRoughnessDen = 8;
inline constexpr uint64_t kSeed = 0x9e3779b97f4a7c15u;

// splitmix64: a fast generator whose output is fixed by its definition (unlike the standard
// library's distributions), so the picture never changes with the toolchain.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    // Uniform in [-amplitude, amplitude], by multiplying rather than dividing: a division per
    // sample would take most of the generation's time.
    int32_t displacement(int32_t amplitude) {
        const uint64_t span = 2 * static_cast<uint64_t>(amplitude) + 1;
        return static_cast<int32_t>(((next() >> 32) * span) >> 32) - amplitude;
    }

  private:
    uint64_t state_;
};

// Fills `z` (kLatticeWidth × kLatticeHeight, row after row) with one channel's heights.
inline void fill_field(std::vector<int32_t>& z, Random& random) {
    constexpr int w = kLatticeWidth, h = kLatticeHeight;
    z.resize(static_cast<size_t>(w) * h);
    auto at = [&](int x, int y) -> int32_t& { return z[static_cast<size_t>(y) * w + x]; };
    int32_t amplitude = kStartAmplitude;
    for (int y = 0; y < h; y += kCoarseStep)
        for (int x = 0; x < w; x += kCoarseStep) at(x, y) = random.displacement(amplitude);
    for (int step = kCoarseStep; step > 1; step /= 2) {
        const int half = step / 2;
        amplitude = amplitude * kRoughnessNum / kRoughnessDen;
        // Diamond: each square's centre from its four corners.
        for (int y = half; y < h; y += step)
            for (int x = half; x < w; x += step) {
                const int64_t sum = int64_t{at(x - half, y - half)} + at(x + half, y - half) +
                                    at(x - half, y + half) + at(x + half, y + half);
                at(x, y) = static_cast<int32_t>(sum / 4) + random.displacement(amplitude);
            }
        // Square: each edge's midpoint from its neighbours across and along the edge (three
        // on the lattice's border, where the fourth would lie outside).
        for (int y = 0; y < h; y += half)
            for (int x = (y / half) % 2 == 0 ? half : 0; x < w; x += step) {
                int64_t sum = 0;
                int count = 0;
                if (x >= half) sum += at(x - half, y), ++count;
                if (x + half < w) sum += at(x + half, y), ++count;
                if (y >= half) sum += at(x, y - half), ++count;
                if (y + half < h) sum += at(x, y + half), ++count;
                at(x, y) = static_cast<int32_t>(sum / count) + random.displacement(amplitude);
            }
    }
}

}  // namespace plasma

static_assert(kWidth <= plasma::kLatticeWidth && kHeight <= plasma::kLatticeHeight);

// The plasma picture, width × height (at most the lattice's 4097 × 3073): each channel's
// heights over the picture stretched to the full 0..255 range.
inline platform::DecodedPicture plasma_fractal(int width = kWidth, int height = kHeight) {
    platform::DecodedPicture picture{width, height,
                                     std::vector<uint8_t>(size_t{3} * width * height)};
    plasma::Random random(plasma::kSeed);
    std::vector<int32_t> z;
    for (int c = 0; c < 3; ++c) {
        plasma::fill_field(z, random);
        int32_t low = INT32_MAX, high = INT32_MIN;
        for (int y = 0; y < height; ++y) {
            const int32_t* row = &z[static_cast<size_t>(y) * plasma::kLatticeWidth];
            const auto [row_low, row_high] = std::minmax_element(row, row + width);
            low = std::min(low, *row_low);
            high = std::max(high, *row_high);
        }
        // 255 / range in 32.32 fixed point: one multiplication per sample instead of a
        // division.
        const uint64_t range = std::max<uint64_t>(static_cast<uint64_t>(int64_t{high} - low), 1);
        const uint64_t scale = (uint64_t{255} << 32) / range;
        for (int y = 0; y < height; ++y) {
            const int32_t* row = &z[static_cast<size_t>(y) * plasma::kLatticeWidth];
            uint8_t* out = &picture.rgb[static_cast<size_t>(y) * width * 3 + c];
            for (int x = 0; x < width; ++x)
                out[size_t{3} * x] = static_cast<uint8_t>(
                    (static_cast<uint64_t>(int64_t{row[x]} - low) * scale + (uint64_t{1} << 31)) >>
                    32);
        }
    }
    return picture;
}

// The JP2's compression ratio: with the picture's grain at every scale, about 9.5 MB.
inline constexpr float kPlasmaRatio = 3.8f;

// Writes plasma.jp2 into `folder`; false when the picture could not be encoded or the file
// could not be written.
inline bool write_plasma(const std::string& folder) {
    const std::vector<uint8_t> file = test_support::encode_jpeg2000(
        plasma_fractal(), test_support::Jpeg2000Container::Jp2, kPlasmaRatio);
    return !file.empty() && pixlane::write_whole_file(folder + "/plasma.jp2", file);
}

}  // namespace bench_pictures
