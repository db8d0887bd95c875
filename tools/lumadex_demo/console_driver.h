// Drives a running board console from outside through the X server, as its user would: finds
// its two board windows, types command lines and reads the boards back. The console's
// keyboard LED (green: waiting for keys, red: busy) tells when a key was taken and when a
// command is done. Used by the demonstration and the tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/x_session/x_session.h"

namespace lumadex_demo {

using x_session::Rgb;

constexpr Rgb kLedRed{255, 0, 0}, kLedGreen{0, 255, 0};

// The LCD board as read from its window: dot (x, y) is lit when its centre pixel differs from
// the grid, which always has the background colour.
struct BoardView {
    picture::RgbPicture shot;
    bool valid() const { return shot.width >= 513 && shot.height >= 257; }
    std::uint32_t at(int x, int y) const { return shot.at(x, y); }
    bool lit(int x, int y) const { return at(4 * x + 2, 4 * y + 2) != at(0, 0); }
    Rgb background() const { return x_session::colour_at(shot, 0, 0); }
};

class ConsoleDriver {
  public:
    explicit ConsoleDriver(x_session::XSession& x) : x_(x) {}

    // Waits for both board windows; false after the timeout.
    bool attach(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The same for a second console on the same display: waits for board windows other than
    // those `first` is attached to.
    bool attach_beside(const ConsoleDriver& first,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
    Window lcd_window() const { return lcd_; }
    Window led_window() const { return led_; }

    std::optional<Rgb> led(int n) const;
    bool wait_led(int n, Rgb colour, std::chrono::milliseconds timeout);
    BoardView board() const;

    // Holds the key until the console has taken it; false when it did not.
    bool type_key(const std::string& keysym);
    // Types a command line and Enter; with wait_for_prompt also waits until the command is done
    // and the next prompt waits for keys. False when a key was not taken or no prompt came.
    bool type_command(const std::string& text, bool wait_for_prompt = true);

  private:
    x_session::XSession& x_;
    Window lcd_ = 0, led_ = 0;
};

extern const char kLcdWindowTitle[];
extern const char kLedWindowTitle[];

}  // namespace lumadex_demo
