// The sizes the programs and modules agree on: the LCD matrix board's dots, and the SWR
// picture that the console draws on it and the picture editor writes (one byte a pixel, row
// by row).
#pragma once

#include <cstddef>

namespace board {

inline constexpr int kLcdWidth = 128;
inline constexpr int kLcdHeight = 64;

inline constexpr int kSwrWidth = 96;
inline constexpr int kSwrHeight = 28;
inline constexpr std::size_t kSwrBytes = std::size_t{kSwrWidth} * kSwrHeight;  // 2,688

}  // namespace board
