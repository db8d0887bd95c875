// The one board of a loaded Pelmora.dll. The board outlives the frame, so the frame's
// destructor (which ends the display thread) runs first when the library is unloaded.
#include "modules/frame/module_frame.h"
#include "modules/pelmora/lcd_board.h"

namespace vantrel {

ModuleFrame& this_module() {
    static pelmora::LcdBoard board;
    static ModuleFrame frame(board);
    return frame;
}

}  // namespace vantrel
