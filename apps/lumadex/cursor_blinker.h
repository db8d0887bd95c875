// The blinking underscore at the text cursor, on a thread of its own while a line is typed.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "apps/lumadex/board_output.h"
#include "apps/lumadex/console_ports.h"

namespace lumadex {

class CursorBlinker final : public BlinkerPort {
  public:
    CursorBlinker(ModulePort& lcd, const TextCursor& cursor, int phase_ms = 500)
        : lcd_(lcd), cursor_(cursor), phase_ms_(phase_ms) {}
    ~CursorBlinker() override { stop(); }
    CursorBlinker(const CursorBlinker&) = delete;
    CursorBlinker& operator=(const CursorBlinker&) = delete;

    // Lights the underscore at once, then puts it out and lights it again every phase.
    void start() override;
    // Lets a blink command in progress finish and returns once the thread has ended; no blink
    // command follows. The underscore stays as the last command left it.
    void stop() override;

  private:
    void run();

    ModulePort& lcd_;
    const TextCursor& cursor_;
    const int phase_ms_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// The blink command for the cursor cell: the underscore lit (1) or unlit (0).
std::string blink_command(int column, int row, int state);

}  // namespace lumadex
