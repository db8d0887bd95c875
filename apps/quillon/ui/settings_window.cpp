#include "apps/quillon/ui/settings_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include "apps/quillon/drive_paths.h"
#include "platform/fltk/file_requester.h"
#include "platform/fltk/window_manager.h"
#include "shared/text/cp1252.h"

namespace quillon {

namespace {

enum class Kind { Label, Button, Field, Check };

struct ControlPlace {
    int number;
    Kind kind;
    int x, y, w, h;
    const char* text;  // Windows-1252
};

// clang-format off
constexpr std::array<ControlPlace, 23> kControls = {{
    {1,  Kind::Label,  10,  10,  190, 20, "PureBasic - Debugger :"},
    {2,  Kind::Button, 200, 10,  190, 20, "Durchsuchen"},
    {3,  Kind::Field,  10,  30,  380, 20, ""},
    {4,  Kind::Label,  10,  60,  190, 20, "PureBasic - Compiler :"},
    {5,  Kind::Button, 200, 60,  190, 20, "Durchsuchen"},
    {6,  Kind::Field,  10,  80,  380, 20, ""},
    {7,  Kind::Check,  10,  110, 190, 20, "Debug-Ausgabe"},
    {8,  Kind::Check,  200, 110, 190, 20, "Beobachtungsliste"},
    {9,  Kind::Check,  10,  130, 190, 20, "Variablenliste"},
    {10, Kind::Check,  200, 130, 190, 20, "Programmanalyse"},
    {11, Kind::Check,  10,  150, 190, 20, "Aufrufverfolgung"},
    {12, Kind::Check,  200, 150, 190, 20, "Speicheranzeige"},
    {13, Kind::Check,  10,  170, 190, 20, "Library Anzeiger"},
    {14, Kind::Check,  200, 170, 190, 20, "Assembler"},
    {15, Kind::Check,  10,  200, 190, 20, "InlineASM aktivieren"},
    {16, Kind::Check,  200, 200, 190, 20, "Thread sichere EXE"},
    {17, Kind::Check,  10,  220, 190, 20, "OnError unterst\xFCtzung"},
    {18, Kind::Check,  200, 220, 190, 20, "Styles aktivieren"},
    {19, Kind::Check,  10,  250, 190, 20, "Debug am Start stoppen"},
    {20, Kind::Check,  200, 250, 190, 20, "Debug am Ende stoppen"},
    {21, Kind::Button, 10,  280, 126, 20, "OK"},
    {22, Kind::Button, 136, 280, 128, 20, "Abbrechen"},
    {23, Kind::Button, 264, 280, 126, 20, "\xDC" "bernehmen"},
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
    for (const ControlPlace& layout : kControls) {
        Fl_Widget* widget = nullptr;
        switch (layout.kind) {
            case Kind::Label: {
                auto* box = new Fl_Box(layout.x, layout.y, layout.w, layout.h);
                box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
                widget = box;
                break;
            }
            case Kind::Button:
                widget = new Fl_Button(layout.x, layout.y, layout.w, layout.h);
                break;
            case Kind::Field: {
                auto* field = new Fl_Input(layout.x, layout.y, layout.w, layout.h);
                field->textfont(kControlFont);
                field->textsize(kControlSize);
                widget = field;
                break;
            }
            case Kind::Check:
                widget = new Fl_Check_Button(layout.x, layout.y, layout.w, layout.h);
                break;
        }
        widget->copy_label(text::cp1252_to_utf8(layout.text).c_str());
        widget->labelfont(kControlFont);
        widget->labelsize(kControlSize);
        controls_[static_cast<size_t>(layout.number)] = widget;
    }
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
    return number >= 1 && number <= 23 ? controls_[static_cast<size_t>(number)] : nullptr;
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
