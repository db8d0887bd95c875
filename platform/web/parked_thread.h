// The browser runs a page's code on one thread. A display thread there runs its body at once,
// up to its first wait for the window's events, and is then parked: the wait throws
// ParkedThread, which unwinds the body back to the thread's start, and from then on the
// window serves the display through its inner-loop server (board_window.h), from the page's
// event loop, as a window system's own loop would.
#pragma once

namespace platform {

struct ParkedThread {};

}  // namespace platform
