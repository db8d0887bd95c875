// pixlane: the picture editor. With an input and an output name it converts without a window
// (see --help); without parameters it becomes its window program, pixlane-window. Kept apart
// so that a conversion loads no window-system library.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/pixlane/batch_mode.h"
#include "platform/os/child_process.h"
#include "platform/os/program_options.h"
#include "platform/os/shared_library.h"
#include "shared/text/cp1252.h"

int main(int argc, char** argv) {
    if (platform::answer_information_request(argc, argv, {"pixlane", pixlane::kUsage})) return 0;
    if (argc > 1) {
        const pixlane::BatchResult result =
            pixlane::run_batch(std::vector<std::string>(argv + 1, argv + argc));
        std::fputs(text::cp1252_to_utf8(result.out).c_str(), stdout);
        std::fputs(text::cp1252_to_utf8(result.err).c_str(), stderr);
        return result.exit_status;
    }
    const std::string window_program = platform::family_file("pixlane-window");
    std::string why = "pixlane-window: not found beside pixlane nor in the family's folder";
    if (!window_program.empty()) platform::replace_process({window_program, {}, {}}, &why);
    std::fprintf(stderr, "pixlane: cannot open the window: %s\n", why.c_str());
    return 1;
}
