// The program loop's wait with FLTK: the compiler's pipe is one more descriptor FLTK watches.
#include <FL/Fl.H>

#include "apps/quillon/ui/ide_program.h"

namespace quillon {

bool IdeProgram::wait_and_pass() {
    if (ended_) return false;
    quillon::CompilerLink& link = ide_->link();
    // The compiler's pipe wakes the wait as a window event does; a line already taken from
    // the pipe is handled without waiting. Each pass still handles one line.
    if (link.answers_may_come()) window_->arm_answer_watch();
    Fl::wait(link.line_waiting() ? 0.0 : 1e20);
    return after_event();
}

}  // namespace quillon
