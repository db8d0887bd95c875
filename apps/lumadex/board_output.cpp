/*
 * Turns board actions into TAB-separated command lines for an LCD and an LED output, sleeping on
 * the clock after each command. Text goes to the LCD at a cursor of column and row. A new line
 * past kLastTextRow scrolls the board up instead of moving further down.
 */
#include "apps/lumadex/board_output.h"

namespace lumadex {

namespace {
std::string num(long long n) {
    return std::to_string(n);
}
}  // namespace

std::int32_t colour_number(std::int32_t red, std::int32_t green, std::int32_t blue) {
    // Unsigned arithmetic, so out-of-range parts wrap instead of overflowing. For example, (255,
    // 0, 0) gives 255 and (0, 0, 255) gives 16711680.
    const std::uint32_t c = static_cast<std::uint32_t>(red) +
                            256u * static_cast<std::uint32_t>(green) +
                            65536u * static_cast<std::uint32_t>(blue);
    return static_cast<std::int32_t>(c);
}

void BoardOutput::lcd_command(const std::string& line, int pause_ms) {
    lcd_.command(line);
    // Every LCD command is followed by its pause, the default one unless a pixel pause is passed.
    clock_.sleep_ms(pause_ms);
}

void BoardOutput::set_pixel(int x, int y, int state) {
    lcd_command("SetMatrixPixel\t" + num(x) + "\t" + num(y) + "\t" + num(state), kPixelPause_ms);
}

void BoardOutput::clear_board() {
    lcd_command("ClearMatrixBoard");
    // Clearing puts the cursor back at the top-left cell.
    cursor_.column = 0;
    cursor_.row = 0;
}

void BoardOutput::new_line() {
    cursor_.row = cursor_.row + 1;
    cursor_.column = 0;
    // Scrolls once per row beyond the last, leaving the cursor on kLastTextRow.
    while (cursor_.row > kLastTextRow) {
        lcd_command("ScrollPelmoraUp\t8");
        cursor_.row = cursor_.row - 1;
    }
}

void BoardOutput::write_at_cursor(const std::string& text) {
    lcd_command("WriteMatrixText\t" + num(cell_x(cursor_.column)) + "\t" +
                num(cell_y(cursor_.row)) + "\t" + text + "\t1");
}

void BoardOutput::print_line(const std::string& text) {
    write_at_cursor(text);
    new_line();
}

void BoardOutput::send_led_color(std::int32_t led, std::int32_t colour) {
    led_.command("SetLEDColor\t" + num(led) + "\t" + num(colour));
    clock_.sleep_ms(kCommandPause_ms);
}

void BoardOutput::send_led_state(std::int32_t led, int state) {
    led_.command("SetLEDState\t" + num(led) + "\t" + num(state));
    clock_.sleep_ms(kCommandPause_ms);
}

void BoardOutput::set_led_rgb(std::int32_t led, std::int32_t red, std::int32_t green,
                              std::int32_t blue) {
    const std::int32_t colour = colour_number(red, green, blue);
    // Black (0) only switches the LED off. Any other colour is sent first and then the LED is
    // switched on.
    if (colour != 0) {
        send_led_color(led, colour);
        send_led_state(led, 1);
    } else {
        send_led_state(led, 0);
    }
}

}  // namespace lumadex
