// Pictures over white as the PNG service reduces them (png_file.h): rows of levels, each a
// fraction of the picture's white, summed into the cells' exact means or rounded to 8-bit RGB.
// The same on every platform; only the decoder that hands out the rows is each platform's.
#pragma once

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/picture_codecs/area_means.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "platform/picture_codecs/png_file.h"

namespace platform {

// Decoders hand out levels up to 2^32 each; a cell's sum of them still fits 64 bits up to this
// many pixels, where pictures to be averaged are refused.
inline constexpr std::uint64_t kMaxOverWhitePixels = std::uint64_t{1} << 32;

namespace png_levels {
constexpr int kBitsPerByte = 8;
constexpr int kRgbChannels = 3;
constexpr std::uint32_t kWhite8 = 255;  // white in 8-bit samples, the scale of the results
}  // namespace png_levels

// Pictures over white (see png_area_means): the rows of levels, one after the other, three
// to a pixel, each a fraction of `white`.
class LevelRows {
  public:
    virtual ~LevelRows() = default;
    // Before the first row.
    virtual void start(int width, int height, std::uint32_t white) = 0;
    virtual void add_row(const std::uint32_t* levels) = 0;
};

// The cells' sums of the levels. A level has up to four bytes; each byte plane goes through
// an AreaSums of its own, the exact row-by-row summing that 8-bit samples have, and the
// planes' sums are put together again by their weights 256^k.
class CellSums : public LevelRows {
  public:
    explicit CellSums(const PngCells& cells) : cells_(cells) {}

    void start(int width, int height, std::uint32_t white) override {
        std::tie(cells_x_, cells_y_) = cells_(width, height);
        white_ = white;
        area_ = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        const std::vector<std::int64_t> edges_x = pixel_edges(width), edges_y = pixel_edges(height);
        int planes = 1;
        while (planes < kMaxPlanes && (white >> (png_levels::kBitsPerByte * planes)) != 0) ++planes;
        for (int k = 0; k < planes; ++k) planes_.emplace_back(edges_x, edges_y, cells_x_, cells_y_);
        plane_row_.resize(static_cast<std::size_t>(width) * png_levels::kRgbChannels);
    }

    void add_row(const std::uint32_t* levels) override {
        for (std::size_t k = 0; k < planes_.size(); ++k) {
            const int shift = png_levels::kBitsPerByte * static_cast<int>(k);
            for (std::size_t i = 0; i < plane_row_.size(); ++i)
                plane_row_[i] = static_cast<std::uint8_t>(levels[i] >> shift);
            planes_[k].add_row(plane_row_.data());
        }
    }

    // The levels' means on the scale of 8-bit samples, 0..255. A cell's sum is at most
    // white · area, under 2^32 · kMaxOverWhitePixels, so it fits 64 bits.
    AreaMeans means() const {
        AreaMeans out;
        out.width = cells_x_;
        out.height = cells_y_;
        const std::size_t values =
            static_cast<std::size_t>(cells_x_) * cells_y_ * png_levels::kRgbChannels;
        out.rgb.resize(values);
        out.below.assign(values, 0.0f);
        out.above.assign(values, 0.0f);
        const double scale =
            png_levels::kWhite8 / (static_cast<double>(area_) * static_cast<double>(white_));
        for (std::size_t i = 0; i < values; ++i) {
            std::uint64_t sum = 0;
            for (std::size_t k = 0; k < planes_.size(); ++k)
                sum += planes_[k].sums()[i] << (png_levels::kBitsPerByte * k);
            out.rgb[i] = static_cast<float>(static_cast<double>(sum) * scale);
        }
        return out;
    }

  private:
    static constexpr int kMaxPlanes = 4;
    const PngCells& cells_;
    int cells_x_ = 0, cells_y_ = 0;
    std::uint32_t white_ = 1;
    std::uint64_t area_ = 1;
    std::vector<AreaSums> planes_;
    std::vector<std::uint8_t> plane_row_;
};

// The whole picture of levels rounded to 8 bits.
class RoundedPicture : public LevelRows {
  public:
    void start(int width, int height, std::uint32_t white) override {
        white_ = white;
        picture_.width = width;
        picture_.height = height;
        picture_.rgb.resize(static_cast<std::size_t>(width) * height * png_levels::kRgbChannels);
        next_ = 0;
    }
    void add_row(const std::uint32_t* levels) override {
        const std::size_t n = static_cast<std::size_t>(picture_.width) * png_levels::kRgbChannels;
        for (std::size_t i = 0; i < n; ++i)
            picture_.rgb[next_ + i] = static_cast<std::uint8_t>(
                (static_cast<std::uint64_t>(levels[i]) * png_levels::kWhite8 + white_ / 2) /
                white_);
        next_ += n;
    }
    DecodedPicture take() { return std::move(picture_); }

  private:
    std::uint32_t white_ = 1;
    DecodedPicture picture_;
    std::size_t next_ = 0;
};

}  // namespace platform
