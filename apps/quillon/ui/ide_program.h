// The IDE program: start-up in its fixed order, the event loop (woken by window events and by
// the compiler's answers) with one compiler answer and the bookkeeping per pass, and quitting.
// The same on every system; only the wait for the next event is the window system's
// (ide_program_wait.cpp, win32/ide_program_wait.cpp).
#pragma once

#include <memory>
#include <optional>

#include "apps/quillon/ide.h"
#include "apps/quillon/preferences_file.h"
#if defined(_WIN32)
#include "apps/quillon/ui/win32/native_ide_window.h"
#else
#include "apps/quillon/ui/ide_window.h"
#endif

namespace quillon {

class IdeProgram {
  public:
    IdeProgram();
    ~IdeProgram();

    // Opens the preferences, builds and shows the windows, starts the compiler. False when
    // the preferences file can be neither opened nor created (the box has been shown).
    bool start();
    // One pass after a window event: compiler answer, geometry, status, quitting. False once
    // the program has ended.
    bool after_event();
    // Waits for the next window event or compiler answer, then runs a pass. False once the
    // program has ended.
    bool wait_and_pass();
    // Waits for events and runs passes until the program ends; the exit code.
    int run();

    Ide& ide() { return *ide_; }
    IdeWindow& window() { return *window_; }
    PreferencesFile& preferences() { return *prefs_; }

  private:
    std::unique_ptr<PreferencesFile> prefs_;
    std::unique_ptr<IdeWindow> window_;
    std::unique_ptr<Ide> ide_;
    bool ended_ = false;
};

}  // namespace quillon
