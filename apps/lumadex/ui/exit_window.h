// The console's FLTK thread: the small borderless exit window at the top-left corner of the
// desktop, and the message boxes that other threads of the program ask for.
#pragma once

#include <functional>
#include <string>

#include "platform/window/message_box.h"

namespace lumadex {

class ExitWindow {
  public:
    // Makes the calling thread the one that uses FLTK and serves it for good: opens the window
    // "MainKonsole" at (0, 0) with an inner size of 50 × 30 and the button "EXIT" filling it,
    // and calls on_exit on this thread at the first click on the button, also while a box of
    // message_box_from_other_thread is up. on_exit is expected to end the process; if it
    // returns, run() returns too (after the box, if one is up). on_display_lost is called when
    // FLTK loses the X server, and must end the process.
    static void run(const std::function<void()>& on_exit, void (*on_display_lost)());

    // Any other thread: shows a message box on the FLTK thread and returns once the user has
    // closed it. Waits for run() to have started. The box is modeless: EXIT stays usable.
    static void message_box_from_other_thread(const std::string& caption, const std::string& text,
                                              platform::BoxIcon icon);
};

}  // namespace lumadex
