// pixlane-window: the picture editor's window, which `pixlane` without parameters becomes.
#include "apps/pixlane/ui/editor_window.h"

int main() {
    return pixlane::run_editor_window();
}
