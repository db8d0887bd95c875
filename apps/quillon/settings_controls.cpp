#include "apps/quillon/settings_controls.h"

namespace quillon {

using platform::ControlKind;

// clang-format off
const std::array<platform::ControlPlace, settings_control::kCount> kSettingsControls = {{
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

}  // namespace quillon
