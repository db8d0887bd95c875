// vantrel-window-shot: saves a program's window as a PNG file, for the README's pictures.
//
//   vantrel-window-shot TITLE OUTPUT.png [SETTLE_MS]
//
// Waits (up to 20 s) for a top-level window whose title contains TITLE on $DISPLAY, lets it
// settle SETTLE_MS milliseconds (default 500) so it has drawn itself, and saves its picture.
// Exit status: 0 when saved, 1 on bad arguments, 2 when there is no display, no such window or
// the file cannot be written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/x_session/x_session.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "Usage: vantrel-window-shot TITLE OUTPUT.png [SETTLE_MS]\n");
        return 1;
    }
    const std::string title = argv[1], path = argv[2];
    const int settle_ms = argc == 4 ? std::atoi(argv[3]) : 500;
    x_session::XSession x;
    if (!x.connected()) {
        std::fprintf(stderr, "vantrel-window-shot: no X display\n");
        return 2;
    }
    const Window window =
        x.wait_for_window(title, std::chrono::seconds(20), x_session::TitleMatch::Contains);
    if (!window) {
        std::fprintf(stderr, "vantrel-window-shot: no window \"%s\"\n", title.c_str());
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    if (!x.save_png(window, path)) {
        std::fprintf(stderr, "vantrel-window-shot: cannot save %s\n", path.c_str());
        return 2;
    }
    std::printf("saved %s\n", path.c_str());
    return 0;
}
