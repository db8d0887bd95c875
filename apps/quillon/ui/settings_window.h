// The settings window "Einstellungen" (window 1): the two program paths, the debugger
// windows, the compiler options and the debugger stops, with "OK", "Abbrechen" and
// "Übernehmen". It edits values only; the owner applies them.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/quillon/ide.h"

namespace quillon {

class SettingsWindow {
  public:
    struct Actions {
        std::function<void(const quillon::SettingsValues&)> apply;
        // OK after applying, Abbrechen, or the window system's close request (a close box
        // where the window manager shows one anyway): the window closes, nothing else.
        std::function<void()> close;
    };

    // Opens at (x, y) with `values` in the controls.
    SettingsWindow(int x, int y, const SettingsValues& values, Actions actions);
    ~SettingsWindow();

    SettingsValues values() const;
    Fl_Window* window() const { return window_.get(); }
    // Controls by their number (settings_controls.h); null for labels.
    Fl_Widget* control(int number) const;
    Fl_Input* path_field(int number) const;        // a path's text entry
    Fl_Check_Button* check_box(int number) const;  // a check box

  private:
    void browse(int button);

    std::unique_ptr<Fl_Window> window_;
    std::vector<Fl_Widget*> controls_;  // number n at n - 1
    Actions actions_;
};

}  // namespace quillon
