// The LED board module's texts.
#include "modules/api/vantrel_module.h"
#include "modules/quistel/led_board.h"

namespace quistel {

// The table is a function-local static, built on the first call and shared by every later call, so
// the reference returned stays valid for the rest of the run.
const vantrel::ModuleTexts& LedBoard::texts() const {
    // The entries fill ModuleTexts by position, in its member order, so moving one here changes
    // which text goes with which state.
    static const vantrel::ModuleTexts texts = {
        "Vantrel\tLED-Matrix-Board-Program\t0\t0\t1\t0\t" VANTREL_CARD_LED_MATRIX,
        "LED-Matrix-Board-Modull v0.0.1.0 for Vantrel Emulator \n\rCreated by Qadrilon Tamsel",
        "LED-Matrix-Board-Modull is closed ...",
        "LED-Matrix-Board-Modull is paused ...",
        "LED-Matrix-Board-Modull is runing ...",
        "LED-Matrix-Board-Modull is stoped ...",
        "LED-Matrix-Board-Modull is resumed ...",
        "LED-Matrix-Board is removed ...",
        "LED-Matrix-Board-Modull cannot resize ...",
        "Vantrel Emulator v0.0.1 - LED-Matrix-Board Add-On v0.0.1 Window",
    };
    return texts;
}

}  // namespace quistel
