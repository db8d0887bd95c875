/*
 * On Windows the window opens in this same process.
 */
#include "apps/pixlane/ui/window_start.h"

#include "apps/pixlane/ui/editor_window.h"

namespace pixlane {

int start_editor_window() {
    return run_editor_window();
}

}  // namespace pixlane
