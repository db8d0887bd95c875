/*
 * Looks up pixlane-window among the family's programs and asks the platform to replace the current
 * process with it.
 */
#include "apps/pixlane/ui/window_start.h"

#include <cstdio>
#include <string>

#include "platform/os/child_process.h"
#include "platform/os/shared_library.h"

namespace pixlane {

int start_editor_window() {
    const std::string window_program = platform::family_file("pixlane-window");
    std::string why = "pixlane-window: not found beside pixlane nor in the family's folder";
    if (!window_program.empty()) platform::replace_process({window_program, {}, {}}, &why);
    // Reached when no program was found or the replacement did not happen; why holds the reason.
    std::fprintf(stderr, "pixlane: cannot open the window: %s\n", why.c_str());
    return 1;
}

}  // namespace pixlane
