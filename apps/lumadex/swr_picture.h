// SWR pictures: 96 × 28 pixels, one byte each, row after row from the top, no header.
// A byte 0 is a dark pixel, any other byte a lit one.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/board/board_geometry.h"

namespace lumadex {

class SwrPicture {
  public:
    static constexpr int kWidth = board::kSwrWidth;
    static constexpr int kHeight = board::kSwrHeight;
    static constexpr std::size_t kBytes = board::kSwrBytes;
    // Where the console puts the picture's top-left pixel on the LCD board.
    static constexpr int kBoardX = 16;
    static constexpr int kBoardY = 20;

    SwrPicture() : bytes_(kBytes, 0) {}
    // The first 2688 bytes of a file; a shorter file leaves the rest dark.
    static SwrPicture from_file_bytes(const std::vector<std::uint8_t>& file);

    std::uint8_t value(int x, int y) const { return bytes_[index(x, y)]; }
    void set_value(int x, int y, std::uint8_t v) { bytes_[index(x, y)] = v; }
    bool lit(int x, int y) const { return value(x, y) != 0; }
    // Always exactly 2688 bytes, as they are written back.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    static std::size_t index(int x, int y) { return static_cast<std::size_t>(kWidth * y + x); }
    std::vector<std::uint8_t> bytes_;
};

}  // namespace lumadex
