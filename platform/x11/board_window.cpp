#include "platform/window/board_window.h"

#ifdef VANTREL_HAVE_X11
#include "platform/x11/x11_board_window.h"
#endif

namespace platform {

std::unique_ptr<BoardWindow> open_board_window(const WindowPlacement& placement) {
#ifdef VANTREL_HAVE_X11
    if (auto window = open_x11_window(placement)) return window;
#endif
    return open_headless_window(placement);
}

}  // namespace platform
