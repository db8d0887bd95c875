// lumadex-demo: types a short session into a running board console through XTEST and saves
// pictures of both boards.
//
//   lumadex-demo PICTURE OUTPUT_FOLDER
//
// Expects the console to run on $DISPLAY with the SWR file PICTURE in its current folder.
// Types "on", "set 3 0 0 255", "draw PICTURE", saves lcd-board.png and led-board.png into
// OUTPUT_FOLDER (printing their paths), then types "exit".
#include <cstdio>
#include <string>

#include "tools/lumadex_demo/console_driver.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: lumadex-demo PICTURE OUTPUT_FOLDER\n");
        return 1;
    }
    const std::string picture = argv[1], folder = argv[2];
    x_session::XSession x;
    if (!x.connected()) {
        std::fprintf(stderr, "lumadex-demo: no X display\n");
        return 2;
    }
    lumadex_demo::ConsoleDriver console(x);
    if (!console.attach() ||
        !console.wait_led(2, lumadex_demo::kLedGreen, std::chrono::seconds(20))) {
        std::fprintf(stderr, "lumadex-demo: the board console did not come up\n");
        return 2;
    }
    for (const std::string& command :
         {std::string("on"), std::string("set 3 0 0 255"), "draw " + picture}) {
        std::printf("typing: %s\n", command.c_str());
        std::fflush(stdout);
        if (!console.type_command(command)) {
            std::fprintf(stderr, "lumadex-demo: the console did not take \"%s\"\n",
                         command.c_str());
            return 2;
        }
    }
    int failed = 0;
    for (auto [window, name] : {std::pair{console.lcd_window(), "lcd-board.png"},
                                std::pair{console.led_window(), "led-board.png"}}) {
        const std::string path = folder + "/" + name;
        if (x.save_png(window, path)) {
            std::printf("saved %s\n", path.c_str());
        } else {
            std::fprintf(stderr, "lumadex-demo: cannot save %s\n", path.c_str());
            ++failed;
        }
    }
    std::printf("typing: exit\n");
    std::fflush(stdout);
    if (!console.type_command("exit", false)) return 2;
    return failed ? 2 : 0;
}
