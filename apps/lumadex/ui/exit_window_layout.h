// The console's exit window as a control table: "MainKonsole" at the desktop's top-left
// corner, an inner size of 50 x 30, and the button "EXIT" filling it. Both platforms build the
// window from it.
#pragma once

#include "platform/window/tool_window.h"

namespace lumadex {

inline constexpr int kExitButton = 0;

inline constexpr platform::ControlPlace kExitWindowControls[] = {
    {platform::ControlKind::Button, 0, 0, 50, 30, "EXIT"},
};

inline constexpr platform::ToolWindowLayout kExitWindowLayout{"MainKonsole",      0, 0, 50, 30,
                                                              kExitWindowControls};

}  // namespace lumadex
