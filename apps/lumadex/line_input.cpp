#include "apps/lumadex/line_input.h"

namespace lumadex {

const CharacterKey kCharacterKeys[37] = {
    {letter_key('a'), 'a'}, {letter_key('b'), 'b'}, {letter_key('c'), 'c'}, {letter_key('d'), 'd'},
    {letter_key('e'), 'e'}, {letter_key('f'), 'f'}, {letter_key('g'), 'g'}, {letter_key('h'), 'h'},
    {letter_key('i'), 'i'}, {letter_key('j'), 'j'}, {letter_key('k'), 'k'}, {letter_key('l'), 'l'},
    {letter_key('m'), 'm'}, {letter_key('n'), 'n'}, {letter_key('o'), 'o'}, {letter_key('p'), 'p'},
    {letter_key('q'), 'q'}, {letter_key('r'), 'r'}, {letter_key('s'), 's'}, {letter_key('t'), 't'},
    {letter_key('u'), 'u'}, {letter_key('v'), 'v'}, {letter_key('w'), 'w'}, {letter_key('x'), 'x'},
    {letter_key('y'), 'y'}, {letter_key('z'), 'z'}, {digit_key('0'), '0'},  {digit_key('1'), '1'},
    {digit_key('2'), '2'},  {digit_key('3'), '3'},  {digit_key('4'), '4'},  {digit_key('5'), '5'},
    {digit_key('6'), '6'},  {digit_key('7'), '7'},  {digit_key('8'), '8'},  {digit_key('9'), '9'},
    {Key::Space, ' '},
};

LineInput::Ending LineInput::take(const KeySnapshot& keys, int column) {
    // The column is tested once for the whole pass: keys held together at column 19 are all
    // taken, and the line may then run past the limit by those few.
    if (column < kInputColumnLimit) {
        for (const auto& k : kCharacterKeys) {
            if (keys.down(k.key)) {
                line_ += k.character;
                ++additions_;
            }
        }
    }
    if (keys.down(Key::Enter)) return Ending::Enter;
    if (keys.down(Key::Backspace) && !line_.empty()) {
        line_.pop_back();
        ++deletions_;
    }
    if (keys.down(Key::Escape)) return Ending::Escape;
    return Ending::None;
}

LineInput::Echo LineInput::next_echo() {
    if (additions_ > 0) {
        --additions_;
        return Echo::Addition;
    }
    if (deletions_ > 0) {
        --deletions_;
        return Echo::Deletion;
    }
    return Echo::None;
}

std::string echo_box_command(int start_column, int row, int box_width) {
    return "DrawMatrixBox\t" + std::to_string(6 * start_column) + "\t" + std::to_string(8 * row) +
           "\t" + std::to_string(box_width) + "\t9 \t0";
}

std::string echo_text_command(int start_column, int row, const std::string& line) {
    return "WriteMatrixText\t" + std::to_string(cell_x(start_column)) + "\t" +
           std::to_string(cell_y(row)) + "\t" + line + "\t1";
}

std::string read_command_line(BoardOutput& out, KeyboardPort& keyboard, BlinkerPort& blinker) {
    auto keyboard_led_green = [&] { out.set_led_rgb(kKeyboardLed, 0, 255, 0); };
    auto keyboard_led_red = [&] { out.set_led_rgb(kKeyboardLed, 255, 0, 0); };
    TextCursor& cursor = out.cursor();

    LineInput input(cursor.column);
    blinker.start();
    keyboard_led_green();
    for (;;) {
        const LineInput::Ending ending = input.take(keyboard.snapshot(), cursor.column);
        if (ending != LineInput::Ending::None) {
            blinker.stop();
            keyboard_led_red();
            return ending == LineInput::Ending::Enter ? input.line() : std::string();
        }
        const LineInput::Echo echo = input.next_echo();
        if (echo == LineInput::Echo::None) {
            out.clock().sleep_ms(10);
            continue;
        }
        blinker.stop();
        keyboard_led_red();
        const int length = static_cast<int>(input.line().size());
        int box_width;
        if (echo == LineInput::Echo::Addition) {
            cursor.column = cursor.column + 1;
            box_width = 6 * length + 1;
        } else {
            cursor.column = cursor.column - 1;
            // Also covers the removed character and the cursor cell behind it.
            box_width = 6 * (length + 2) + 1;
        }
        out.lcd_command(echo_box_command(input.start_column(), cursor.row, box_width));
        out.lcd_command(echo_text_command(input.start_column(), cursor.row, input.line()));
        blinker.start();
        keyboard_led_green();
    }
}

}  // namespace lumadex
