// The one board of a loaded Pelmora.dll. Both are objects of the library, made as it loads and
// gone in the reverse order as it unloads: the board outlives the frame, whose destructor ends
// the display thread. No function-local statics: their thread-safe guard would start the
// threads runtime, which on Windows takes a thread-local slot that no unload gives back.
#include "modules/frame/module_frame.h"
#include "modules/pelmora/lcd_board.h"

namespace vantrel {
namespace {

pelmora::LcdBoard board;
ModuleFrame frame(board);

}  // namespace

ModuleFrame& this_module() {
    return frame;
}

}  // namespace vantrel
