// The program loop's wait on Windows: the compiler's answers' event and the thread's message
// queue together, so an answer is acted on as it arrives, without a window event.
#include <windows.h>

#include "apps/quillon/ui/ide_program.h"

namespace quillon {

bool IdeProgram::wait_and_pass() {
    if (ended_) return false;
    CompilerLink& link = ide_->link();
    // A line already taken from the pipe is handled without waiting; each pass still handles
    // one line. The event stays set while an answer waits, so none is missed between passes.
    HANDLE answers = link.answers_may_come() ? window_->answer_event() : nullptr;
    const DWORD count = answers ? 1 : 0;
    MsgWaitForMultipleObjectsEx(count, answers ? &answers : nullptr,
                                link.line_waiting() ? 0 : INFINITE, QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    if (!window_->dispatch_messages()) {
        // WM_QUIT: the system asks the program to end, as a close request does.
        ide_->request_quit();
    }
    return after_event();
}

}  // namespace quillon
