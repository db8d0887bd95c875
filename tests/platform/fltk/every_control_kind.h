// One control of every kind, for the tests of the widgets made from a control table on each
// platform. Texts are Windows-1252.
#pragma once

#include "platform/window/tool_window.h"

namespace control_table_test {

using platform::ControlKind;

// The drop-down list's height is that of its open list on Windows.
inline constexpr platform::ControlPlace kEveryKind[] = {
    {ControlKind::Button, 0, 0, 100, 20,
     "\xDC"
     "bernehmen"},
    {ControlKind::Slider, 0, 20, 200, 20, "", 0, 32, 8},
    {ControlKind::TextEntry, 0, 40, 200, 20, "Eingabe"},
    {ControlKind::ProgressBar, 0, 60, 200, 20, "", 0, 100, 40},
    {ControlKind::Label, 0, 80, 100, 20, "Beschriftung"},
    {ControlKind::CheckBox, 100, 80, 100, 20, "Auswahl"},
    {ControlKind::DropDownList, 0, 100, 200, 100, ""},
};

}  // namespace control_table_test
