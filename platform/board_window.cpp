/*
 * Opens every board window headless, passing the spec straight through.
 */
#include "board_window.h"

namespace platform {

std::unique_ptr<BoardWindow> open_board_window(const WindowSpec& spec) {
    return open_headless_window(spec);
}

}  // namespace platform
