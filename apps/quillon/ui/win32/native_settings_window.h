// The settings window "Einstellungen" with the system's own controls, built from the same
// control table as on Linux (settings_controls.h): the two program paths, the debugger
// windows, the compiler options and the debugger stops, with "OK", "Abbrechen" and
// "Übernehmen". A title bar only: no system menu, no close box, no sizing. It edits values
// only; the owner applies them.
#pragma once

#include <windows.h>

#include <array>
#include <functional>

#include "apps/quillon/ide.h"
#include "apps/quillon/settings_controls.h"

namespace quillon {

class SettingsWindow {
  public:
    struct Actions {
        std::function<void(const SettingsValues&)> apply;
        // OK after applying, Abbrechen, or the system's close request (Alt+F4): the window
        // closes, nothing else.
        std::function<void()> close;
    };

    // Opens with its outer corner at (x, y), owned by `owner`, with `values` in the controls.
    SettingsWindow(HWND owner, int x, int y, const SettingsValues& values, Actions actions);
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    SettingsValues values() const;
    HWND window() const { return window_; }
    // Controls by their number (settings_controls.h).
    HWND control(int number) const;
    // Tab and the dialog keys between the controls: true when the message was the window's.
    bool dialog_message(MSG& message);
    void hide() { ShowWindow(window_, SW_HIDE); }

    LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  private:
    void browse(int button);
    bool checked(int number) const;
    void set_checked(int number, bool on);

    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    std::array<HWND, settings_control::kCount> controls_{};
    Actions actions_;
};

}  // namespace quillon
