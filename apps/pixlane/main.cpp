// pixlane: the picture editor. With an input and an output name it converts without a window
// (see --help); without parameters it opens the editor's window (ui/window_start.h).
#include <optional>
#include <string>
#include <vector>

#include "apps/pixlane/batch_mode.h"
#include "apps/pixlane/picture_decoding.h"
#include "apps/pixlane/ui/window_start.h"
#include "platform/os/contained_work.h"
#include "platform/os/program_entry.h"
#include "platform/os/program_options.h"
#include "platform/os/standard_text.h"
#include "shared/text/cp1252.h"

int program_main(int argc, char** argv) {
    // A decode run contained, when this start of the program is one (on Windows).
    if (const std::optional<int> status =
            platform::serve_contained_work(argc, argv, pixlane::kContainedWorks))
        return *status;
    if (platform::answer_information_request(argc, argv, {"pixlane", pixlane::kUsage})) return 0;
    if (argc > 1) {
        const pixlane::BatchResult result =
            pixlane::run_batch(std::vector<std::string>(argv + 1, argv + argc));
        platform::write_standard_text(stdout, text::cp1252_to_utf8(result.out));
        platform::write_standard_text(stderr, text::cp1252_to_utf8(result.err));
        return result.exit_status;
    }
    return pixlane::start_editor_window();
}
