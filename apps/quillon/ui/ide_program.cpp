/*
 * Drives the IDE's lifetime. start creates the preferences, the window and the Ide in a fixed
 * order. Each pass checks for an immediate end, lets the Ide poll, records the window geometry and
 * handles a requested quit. ended_ is set once, and from then on every pass returns false.
 */
#include "apps/quillon/ui/ide_program.h"

#include <filesystem>
#include <system_error>

#include "apps/quillon/drive_paths.h"
#include "platform/window/message_box.h"

namespace quillon {

IdeProgram::IdeProgram() = default;
IdeProgram::~IdeProgram() = default;

bool IdeProgram::start() {
    // The drive root stands for "C:\", which always exists.
    std::error_code ignored;
    // Errors are ignored here; a failure shows up when the preferences file cannot be opened.
    std::filesystem::create_directories(drive_root(), ignored);

    prefs_ = std::make_unique<PreferencesFile>(preferences_path());
    if (!prefs_->open()) {
        platform::message_box("Fehler",
                              "Konnte die Einstellungsdatei nicht \xD6"
                              "ffnen oder Erstellen",
                              platform::BoxIcon::Error);
        ended_ = true;
        return false;
    }
    const IdeSettings settings = read_settings(prefs_->document());
    window_ = std::make_unique<IdeWindow>();
    // The Ide needs the window and the preferences; build then needs the Ide, because its menu and
    // button callbacks call into it.
    ide_ = std::make_unique<Ide>(*window_, *prefs_, settings);
    window_->build(*ide_, settings);
    ide_->show_toggles();
    window_->show(settings.number(Pref::MainM));
    ide_->start_compiler();
    window_->after_event();
    return true;
}

bool IdeProgram::after_event() {
    if (ended_) return false;
    // This is checked both before and after poll, so an end found by the poll closes the windows
    // in the same pass, before any geometry is recorded.
    if (ide_->must_end_at_once()) {
        window_->close_all();
        ended_ = true;
        return false;
    }
    ide_->poll();
    if (ide_->must_end_at_once()) {
        window_->close_all();
        ended_ = true;
        return false;
    }
    int x = 0, y = 0, w = 0, h = 0;
    window_->geometry(x, y, w, h);
    ide_->record_window(window_->window_state(), x, y, w, h);
    window_->after_event();
    if (ide_->quit_requested()) {
        // quit runs before the windows close, while the Ide can still reach them.
        ide_->quit();
        window_->close_all();
        ended_ = true;
        return false;
    }
    return true;
}

int IdeProgram::run() {
    if (!start()) return 0;
    while (wait_and_pass()) {
    }
    return 0;
}

}  // namespace quillon
