// How `pixlane` without parameters becomes the editor's window. On Linux the window is a
// program of its own, pixlane-window, which pixlane replaces itself with, so that a conversion
// loads no window-system library; on Windows, where the system's window libraries are always
// there, the one pixlane.exe opens the window itself.
#pragma once

namespace pixlane {

// Opens the editor's window and runs it until it is closed; the program's exit status (1 with
// a line on standard error when the window cannot be opened).
int start_editor_window();

}  // namespace pixlane
