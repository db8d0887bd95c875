// The board window on an X display (x11_board_window.cpp).
#pragma once

#include <memory>

#include "platform/window/board_window.h"

namespace platform {

// Opens the window on the display that DISPLAY names, on connections of the calling thread's
// own; nullptr when there is no display or it cannot be opened.
std::unique_ptr<BoardWindow> open_x11_window(const WindowPlacement& placement);

}  // namespace platform
