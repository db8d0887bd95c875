/*
 * Drives a running board console through the shared XSession, as a user at the keyboard would.
 * attach or attach_beside must succeed first, because lcd_ and led_ stay 0 until then. LED 2, read
 * from a window pixel, acts as a handshake: a held key counts as taken once the LED turns red, and
 * the next key waits for green. The LCD board is read back as a whole window capture.
 */
#include "tools/lumadex_demo/console_driver.h"

namespace lumadex_demo {

using namespace std::chrono_literals;

const char kLcdWindowTitle[] = "LCD-Matrix-Board Add-On";
const char kLedWindowTitle[] = "LED-Matrix-Board Add-On";

bool ConsoleDriver::attach(std::chrono::milliseconds timeout) {
    lcd_ = x_.wait_for_window(kLcdWindowTitle, timeout, x_session::TitleMatch::Contains);
    led_ = x_.wait_for_window(kLedWindowTitle, timeout, x_session::TitleMatch::Contains);
    return lcd_ && led_;
}

bool ConsoleDriver::attach_beside(const ConsoleDriver& first, std::chrono::milliseconds timeout) {
    // Polls until some window with the title differs from `taken`; when several qualify, the last
    // one listed wins, and 0 means none appeared before the timeout.
    const auto other_than = [&](const char* title, Window taken) {
        Window found = 0;
        x_session::wait_until(
            [&] {
                for (Window w : x_.windows_titled(title, x_session::TitleMatch::Contains))
                    if (w != taken) found = w;
                return found != 0;
            },
            timeout);
        return found;
    };
    lcd_ = other_than(kLcdWindowTitle, first.lcd_);
    led_ = other_than(kLedWindowTitle, first.led_);
    return lcd_ && led_;
}

std::optional<Rgb> ConsoleDriver::led(int n) const {
    // LED n is sampled at the centre of its 20-pixel slot on row 40, so LED 2 is read at x = 50.
    return x_.pixel(led_, 20 * n + 10, 40);
}

bool ConsoleDriver::wait_led(int n, Rgb colour, std::chrono::milliseconds timeout) {
    return x_session::wait_until([&] { return led(n) == colour; }, timeout);
}

BoardView ConsoleDriver::board() const {
    return {x_.capture(lcd_)};
}

bool ConsoleDriver::type_key(const std::string& keysym) {
    x_.key_down(keysym);
    // The echo (or the command) starts by turning the keyboard LED red.
    const bool taken = wait_led(2, kLedRed, 5s);
    x_.key_up(keysym);
    return taken;
}

bool ConsoleDriver::type_command(const std::string& text, bool wait_for_prompt) {
    for (char c : text) {
        // A space goes as the keysym name "space"; any other character goes as its own
        // one-character keysym.
        if (!type_key(c == ' ' ? "space" : std::string(1, c))) return false;
        // Green again means the character was echoed and the console waits for the next key.
        if (!wait_led(2, kLedGreen, 10s)) return false;
    }
    if (!type_key("Return")) return false;
    return !wait_for_prompt || wait_led(2, kLedGreen, 120s);
}

}  // namespace lumadex_demo
