/*
 * Binds the board module and keeps the board's picture: bind checks the module's init and start
 * answers and sends a first frame, and every later show call draws into pixels_ and sends the
 * whole picture only when it differs from the last one sent.
 */
#include "apps/discotrel/player_board.h"

namespace discotrel {

std::string_view bind_failure_text(BindFailure failure) {
    switch (failure) {
        case BindFailure::Load:
            return "Konnte Pelmora Library nicht \xF6"
                   "ffnen\r\nDatei nicht gefunden '.\\Pelmora.dll'";
        case BindFailure::CardId:
            return "Konnte Pelmora Library nicht includieren\r\nCard-ID ist nicht "
                   "'" VANTREL_CARD_LCD_MATRIX "'";
        case BindFailure::Start:
            return "Konnte Pelmora Library nicht starten\r\nKonnte Thread nicht starten";
        case BindFailure::None:
            break;
    }
    return {};
}

// Fields count from 1, and fewer than n fields give an empty answer: field 2 of "a\tb\tc" is "b".
std::string_view tab_field(std::string_view text, int n) {
    for (int i = 1; i < n; ++i) {
        const size_t tab = text.find('\t');
        if (tab == std::string_view::npos) return {};
        text.remove_prefix(tab + 1);
    }
    return text.substr(0, text.find('\t'));
}

BindFailure BoardOutput::bind(BoardModule& module, const Sleep& sleep) {
    // Field 7 of init's answer must be the card id and field 1 of start's answer "ready"; the
    // module is kept only after both pass.
    if (tab_field(module.init(), 7) != kCardId) return BindFailure::CardId;
    if (tab_field(module.start(0, 0), 1) != "ready") return BindFailure::Start;
    module_ = &module;
    // Clearing what was sent forces the first picture out: a lit frame two cells wide around a
    // dark inside, cells 2..125 by 2..61.
    sent_.reset();
    sleep(std::chrono::milliseconds(500));
    pixels_.clear();
    pixels_.fill_box(0, 0, kBoardWidth, kBoardHeight, 1);
    pixels_.fill_box(2, 2, 124, 60, 0);
    send_pixel_array();
    return BindFailure::None;
}

void BoardOutput::send_pixel_array() {
    // Nothing is sent before binding, nor when the picture matches the one last sent.
    if (!module_ || sent_ == pixels_) return;
    discotrel::send_pixel_array(pixels_, [this](const char* line) { module_->setcommand(line); });
    sent_ = pixels_;
}

void BoardOutput::show_text(int x, int y, std::string_view text, std::int32_t value) {
    pixels_.draw_text(x, y, text, value);
    send_pixel_array();
}

void BoardOutput::show_line(const BoardLine& line, std::string_view text) {
    // The line's box is darkened first, so a shorter text leaves none of the old one behind.
    fill_box(line.box_x, line.box_y, line.box_width, line.box_height, 0);
    show_text(line.text_x, line.text_y, text, 1);
}

}  // namespace discotrel
