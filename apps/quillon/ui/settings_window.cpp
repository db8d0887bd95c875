#include "apps/quillon/ui/settings_window.h"

#include <FL/Fl.H>

#include <array>

#include "apps/quillon/drive_paths.h"
#include "platform/fltk/control_table.h"
#include "platform/fltk/window_manager.h"
#include "platform/window/file_requester.h"

namespace quillon {

namespace {

using platform::ControlKind;

// The controls by their number, from 1: number n is row n - 1.
// clang-format off
constexpr std::array<platform::ControlPlace, 23> kControls = {{
    /*  1 */ {ControlKind::Label,     10,  10,  190, 20, "PureBasic - Debugger :"},
    /*  2 */ {ControlKind::Button,    200, 10,  190, 20, "Durchsuchen"},
    /*  3 */ {ControlKind::TextEntry, 10,  30,  380, 20, ""},
    /*  4 */ {ControlKind::Label,     10,  60,  190, 20, "PureBasic - Compiler :"},
    /*  5 */ {ControlKind::Button,    200, 60,  190, 20, "Durchsuchen"},
    /*  6 */ {ControlKind::TextEntry, 10,  80,  380, 20, ""},
    /*  7 */ {ControlKind::CheckBox,  10,  110, 190, 20, "Debug-Ausgabe"},
    /*  8 */ {ControlKind::CheckBox,  200, 110, 190, 20, "Beobachtungsliste"},
    /*  9 */ {ControlKind::CheckBox,  10,  130, 190, 20, "Variablenliste"},
    /* 10 */ {ControlKind::CheckBox,  200, 130, 190, 20, "Programmanalyse"},
    /* 11 */ {ControlKind::CheckBox,  10,  150, 190, 20, "Aufrufverfolgung"},
    /* 12 */ {ControlKind::CheckBox,  200, 150, 190, 20, "Speicheranzeige"},
    /* 13 */ {ControlKind::CheckBox,  10,  170, 190, 20, "Library Anzeiger"},
    /* 14 */ {ControlKind::CheckBox,  200, 170, 190, 20, "Assembler"},
    /* 15 */ {ControlKind::CheckBox,  10,  200, 190, 20, "InlineASM aktivieren"},
    /* 16 */ {ControlKind::CheckBox,  200, 200, 190, 20, "Thread sichere EXE"},
    /* 17 */ {ControlKind::CheckBox,  10,  220, 190, 20, "OnError unterst\xFCtzung"},
    /* 18 */ {ControlKind::CheckBox,  200, 220, 190, 20, "Styles aktivieren"},
    /* 19 */ {ControlKind::CheckBox,  10,  250, 190, 20, "Debug am Start stoppen"},
    /* 20 */ {ControlKind::CheckBox,  200, 250, 190, 20, "Debug am Ende stoppen"},
    /* 21 */ {ControlKind::Button,    10,  280, 126, 20, "OK"},
    /* 22 */ {ControlKind::Button,    136, 280, 128, 20, "Abbrechen"},
    /* 23 */ {ControlKind::Button,    264, 280, 126, 20, "\xDC" "bernehmen"},
}};
// clang-format on

// The default font of the IDE's controls: Courier, 10 points.
constexpr Fl_Font kControlFont = FL_COURIER;
constexpr Fl_Fontsize kControlSize = 13;

}  // namespace

SettingsWindow::SettingsWindow(int x, int y, const SettingsValues& values, Actions actions)
    : actions_(std::move(actions)) {
    window_ = std::make_unique<Fl_Window>(x, y, 400, 310, "Einstellungen");
    window_->begin();
    controls_ = platform::make_controls(kControls, {kControlFont, kControlSize});
    window_->end();

    path_field(3)->value(values.debugger_path.c_str());
    path_field(6)->value(values.compiler_path.c_str());
    for (int n = 7; n <= 14; ++n)
        check_box(n)->value(values.debugger_windows[static_cast<size_t>(n - 7)]);
    for (int n = 15; n <= 18; ++n)
        check_box(n)->value(values.compiler_options[static_cast<size_t>(n - 15)]);
    check_box(19)->value(values.call_on_start);
    check_box(20)->value(values.call_on_end);

    control(2)->callback(
        [](Fl_Widget*, void* self) { static_cast<SettingsWindow*>(self)->browse(2); }, this);
    control(5)->callback(
        [](Fl_Widget*, void* self) { static_cast<SettingsWindow*>(self)->browse(5); }, this);
    control(21)->callback(
        [](Fl_Widget*, void* self) {
            auto* settings = static_cast<SettingsWindow*>(self);
            settings->actions_.apply(settings->values());
            settings->actions_.close();
        },
        this);
    control(22)->callback(
        [](Fl_Widget*, void* self) { static_cast<SettingsWindow*>(self)->actions_.close(); }, this);
    control(23)->callback(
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
    window_->set_non_modal();
    window_->show();
    // A title bar only: no system menu, no close box, no sizing.
    platform::set_frame_parts(*window_, platform::FrameParts{});
}

SettingsWindow::~SettingsWindow() {
    if (window_) window_->hide();
}

Fl_Widget* SettingsWindow::control(int number) const {
    return number >= 1 && number <= static_cast<int>(controls_.size())
               ? controls_[static_cast<size_t>(number - 1)]
               : nullptr;
}

Fl_Input* SettingsWindow::path_field(int number) const {
    return static_cast<Fl_Input*>(control(number));
}

Fl_Check_Button* SettingsWindow::check_box(int number) const {
    return static_cast<Fl_Check_Button*>(control(number));
}

SettingsValues SettingsWindow::values() const {
    SettingsValues values;
    values.debugger_path = path_field(3)->value();
    values.compiler_path = path_field(6)->value();
    for (int n = 7; n <= 14; ++n)
        values.debugger_windows[static_cast<size_t>(n - 7)] = check_box(n)->value();
    for (int n = 15; n <= 18; ++n)
        values.compiler_options[static_cast<size_t>(n - 15)] = check_box(n)->value();
    values.call_on_start = check_box(19)->value();
    values.call_on_end = check_box(20)->value();
    return values;
}

void SettingsWindow::browse(int button) {
    const bool debugger = button == 2;
    Fl_Input* field = path_field(debugger ? 3 : 6);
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
