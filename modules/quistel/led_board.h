// The LED board: eight coloured LEDs as vertical bars on a 160 × 80 picture, a colour table,
// and the two commands that set a colour and switch an LED.
#pragma once

#include <array>
#include <cstdint>

#include "modules/frame/board_device.h"

namespace quistel {

constexpr int kLedCount = 8;
constexpr int kLedWidth = 20;
constexpr int kPictureWidth = kLedCount * kLedWidth;  // 160
constexpr int kPictureHeight = 80;

// A colour number as hosts send it (red + 256 × green + 65536 × blue) as a picture pixel.
constexpr std::uint32_t pixel_of_colour_number(std::int32_t c) {
    const auto u = static_cast<std::uint32_t>(c);
    return picture::rgb(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                        static_cast<int>((u >> 16) & 0xFF));
}

class LedBoard final : public vantrel::BoardDevice {
  public:
    const vantrel::ModuleTexts& texts() const override;
    int picture_width() const override { return kPictureWidth; }
    int picture_height() const override { return kPictureHeight; }
    // The LEDs stay 160 × 80 in the window's top-left corner, whatever its size.
    bool scales_to_window() const override { return false; }
    void create_picture() override;
    void execute(const vantrel::CommandLine& line) override;
    // The board is not cleared when a window opens: it shows the LEDs as they were.
    void display_started() override {}

    // LED numbers outside 0..7 change nothing.
    void set_colour(std::int32_t led, std::int32_t colour_number);
    void set_state(std::int32_t led, bool lit);

    // Inspection (tests, benchmarks).
    std::int32_t colour(int led) const { return colours_[static_cast<size_t>(led)]; }
    std::uint32_t picture_pixel(int x, int y);

  private:
    std::array<std::int32_t, kLedCount> colours_{};  // host thread only
};

}  // namespace quistel
