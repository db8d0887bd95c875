// The one board of a loaded Quistel.dll. The board outlives the frame, so the frame's
// destructor (which ends the display thread) runs first when the library is unloaded.
#include "modules/frame/module_frame.h"
#include "modules/quistel/led_board.h"

namespace vantrel {

ModuleFrame& this_module() {
    static quistel::LedBoard board;
    static ModuleFrame frame(board);
    return frame;
}

}  // namespace vantrel
