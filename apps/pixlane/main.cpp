// pixlane: the picture editor. Without parameters it opens its window; with an input and an
// output name it converts without one (see --help).
#include <cstdio>
#include <string>
#include <vector>

#include "apps/pixlane/batch_mode.h"
#include "apps/pixlane/ui/editor_window.h"
#include "platform/fltk/window_icon.h"
#include "platform/os/program_options.h"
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
    platform::use_program_icon("pixlane");
    pixlane::EditorWindow editor;
    editor.window().show();
    editor.window().run();
    return 0;
}
