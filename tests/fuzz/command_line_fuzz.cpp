// Any bytes as a command line of the LCD board: no crash, no write outside the picture or the
// Array, no hang, and always the empty answer. The input is also split at NULs into several
// lines so one run exercises sequences of commands.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "modules/frame/module_frame.h"
#include "modules/pelmora/lcd_board.h"
#include "platform/window/board_window.h"

namespace {

struct Board {
    pelmora::LcdBoard board;
    vantrel::ModuleFrame frame{board, platform::open_headless_window};
    Board() {
        frame.init();
        frame.start(0, 0);
        while (std::string(frame.ready()) != "yes") {
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static Board b;
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(start, end - start);
        const char* answer = b.frame.setcommand(line.c_str());
        if (answer[0] != '\0') std::abort();
        start = end + 1;
    }
    return 0;
}
