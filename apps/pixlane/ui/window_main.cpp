// pixlane-window: the picture editor's window, which `pixlane` without parameters becomes.
#include "apps/pixlane/ui/editor_window.h"
#include "platform/window/window_icon.h"

int main() {
    platform::use_program_icon("pixlane");
    pixlane::EditorWindow editor;
    editor.window().show();
    editor.window().run();
    return 0;
}
