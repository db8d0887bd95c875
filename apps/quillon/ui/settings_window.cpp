/*
 * Builds the settings window from the shared control table, fills the controls from the given
 * values and wires every button to the owner's actions. OK and Übernehmen read the controls back
 * through values() and hand the result to apply; OK, Abbrechen and a close request then call
 * close. The two browse buttons ask for a file and write the choice into their path field.
 */
#include "apps/quillon/ui/settings_window.h"

#include <FL/Fl.H>

#include <array>

#include "apps/quillon/drive_paths.h"
#include "apps/quillon/settings_controls.h"
#include "platform/fltk/control_table.h"
#include "platform/fltk/window_manager.h"
#include "platform/window/file_requester.h"

namespace quillon {

namespace {

namespace sc = settings_control;

constexpr Fl_Font kControlFont = FL_COURIER;

}  // namespace

SettingsWindow::SettingsWindow(int x, int y, const SettingsValues& values, Actions actions)
    : actions_(std::move(actions)) {
    window_ = std::make_unique<Fl_Window>(x, y, kSettingsWidth, kSettingsHeight, kSettingsTitle);
    window_->begin();
    // Creating the controls between begin() and end() makes each one a child of this window, which
    // then deletes them with itself.
    controls_ = platform::make_controls(kSettingsControls, {kControlFont, kControlFontPixels});
    window_->end();

    path_field(sc::kDebuggerPath)->value(values.debugger_path.c_str());
    path_field(sc::kCompilerPath)->value(values.compiler_path.c_str());
    // One check box per array entry; debugger_window_box maps index i to that box's control
    // number.
    for (size_t i = 0; i < values.debugger_windows.size(); ++i)
        check_box(sc::debugger_window_box(static_cast<int>(i)))->value(values.debugger_windows[i]);
    for (size_t i = 0; i < values.compiler_options.size(); ++i)
        check_box(sc::compiler_option_box(static_cast<int>(i)))->value(values.compiler_options[i]);
    check_box(sc::kCallOnStart)->value(values.call_on_start);
    check_box(sc::kCallOnEnd)->value(values.call_on_end);

    // Every callback gets this as its user data, so the object must stay at its address while the
    // window can fire events.
    control(sc::kDebuggerBrowse)
        ->callback(
            [](Fl_Widget*, void* self) {
                static_cast<SettingsWindow*>(self)->browse(sc::kDebuggerBrowse);
            },
            this);
    control(sc::kCompilerBrowse)
        ->callback(
            [](Fl_Widget*, void* self) {
                static_cast<SettingsWindow*>(self)->browse(sc::kCompilerBrowse);
            },
            this);
    // OK applies first and closes after, so the owner has the values before the window goes.
    control(sc::kOk)->callback(
        [](Fl_Widget*, void* self) {
            auto* settings = static_cast<SettingsWindow*>(self);
            settings->actions_.apply(settings->values());
            settings->actions_.close();
        },
        this);
    control(sc::kCancel)
        ->callback(
            [](Fl_Widget*, void* self) { static_cast<SettingsWindow*>(self)->actions_.close(); },
            this);
    // Übernehmen applies without closing, so it can be pressed again after further changes.
    control(sc::kApply)
        ->callback(
            [](Fl_Widget*, void* self) {
                auto* settings = static_cast<SettingsWindow*>(self);
                settings->actions_.apply(settings->values());
            },
            this);
    window_->callback(
        [](Fl_Widget*, void* self) {
            // Escape is no close request. The window asks for no close box; where one shows
            // anyway, it acts as Abbrechen and never reaches the IDE's quitting.
            if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
            static_cast<SettingsWindow*>(self)->actions_.close();
        },
        this);
    // The window stays above the others but does not block input to them.
    window_->set_non_modal();
    window_->show();
    // A title bar only: no system menu, no close box, no sizing.
    platform::set_frame_parts(*window_, platform::FrameParts{});
}

// close() itself hides nothing; the window leaves the screen here, when the owner frees this
// object.
SettingsWindow::~SettingsWindow() {
    if (window_) window_->hide();
}

// Numbers start at 1: number 1 is controls_[0], and 0 or a number past the last control gives
// null.
Fl_Widget* SettingsWindow::control(int number) const {
    return number >= 1 && number <= static_cast<int>(controls_.size())
               ? controls_[static_cast<size_t>(number - 1)]
               : nullptr;
}

// Casts without checking, so number must name a text entry.
Fl_Input* SettingsWindow::path_field(int number) const {
    return static_cast<Fl_Input*>(control(number));
}

Fl_Check_Button* SettingsWindow::check_box(int number) const {
    return static_cast<Fl_Check_Button*>(control(number));
}

// Reads every control afresh, so the result matches what is on screen when OK or Übernehmen is
// pressed.
SettingsValues SettingsWindow::values() const {
    SettingsValues values;
    values.debugger_path = path_field(sc::kDebuggerPath)->value();
    values.compiler_path = path_field(sc::kCompilerPath)->value();
    for (size_t i = 0; i < values.debugger_windows.size(); ++i)
        values.debugger_windows[i] =
            check_box(sc::debugger_window_box(static_cast<int>(i)))->value();
    for (size_t i = 0; i < values.compiler_options.size(); ++i)
        values.compiler_options[i] =
            check_box(sc::compiler_option_box(static_cast<int>(i)))->value();
    values.call_on_start = check_box(sc::kCallOnStart)->value();
    values.call_on_end = check_box(sc::kCallOnEnd)->value();
    return values;
}

void SettingsWindow::browse(int button) {
    // Any button other than the debugger's browse button is taken as the compiler's.
    const bool debugger = button == sc::kDebuggerBrowse;
    Fl_Input* field = path_field(debugger ? sc::kDebuggerPath : sc::kCompilerPath);
    // The field may hold the system's words ("C:\..."): the requester starts at the file
    // they name.
    const std::string preset = quillon::native_path(field->value());
    const std::string chosen =
        platform::ask_file(
            platform::RequesterKind::Open,
            debugger ? "PureBasic - Debugger" : "PureBasic - Compiler", preset,
            debugger ? "PBDebugger.exe|PBDebugger.exe" : "pbcompiler.exe|pbcompiler.exe")
            .value_or("");
    // A cancelled requester empties the field too.
    field->value(chosen.c_str());
}

}  // namespace quillon
