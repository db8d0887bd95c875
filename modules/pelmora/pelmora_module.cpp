// The LCD matrix board module's one instance and its texts.
#include "modules/api/vantrel_module.h"
#include "modules/frame/module_frame.h"
#include "modules/pelmora/lcd_board.h"

namespace pelmora {

// The texts are built once and returned by reference, so callers may keep the reference.
const vantrel::ModuleTexts& LcdBoard::texts() const {
    static const vantrel::ModuleTexts texts = {
        "Vantrel\tLCD-Matrix-Board-Program\t0\t0\t2\t0\t" VANTREL_CARD_LCD_MATRIX,
        "LCD-Matrix-Board-Modull v0.0.2.0 for Vantrel Emulator \n\rCreated by Qadrilon Tamsel",
        "LCD-Matrix-Board-Modull is closed ...",
        "LCD-Matrix-Board-Modull is paused ...",
        "LCD-Matrix-Board-Modull is runing ...",
        "LCD-Matrix-Board-Modull is stoped ...",
        "LCD-Matrix-Board-Modull is resumed ...",
        "LCD-Matrix-Board is removed ...",
        "LCD-Matrix-Board-Modull cannot resize ...",
        "Vantrel Emulator v0.0.1 - LCD-Matrix-Board Add-On v0.0.2 Window ( Resizetable )",
    };
    // The first text is a tab-separated record whose last field is the card name from
    // VANTREL_CARD_LCD_MATRIX; the second holds a CR/LF pair.
    return texts;
}

}  // namespace pelmora
