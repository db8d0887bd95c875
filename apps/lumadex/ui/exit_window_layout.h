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

// Borderless, and it never takes the keyboard's focus: the console reads the keys of the whole
// desktop, and a typed space must not press a focused EXIT.
inline constexpr platform::ToolWindowLayout kExitWindowLayout{.title = "MainKonsole",
                                                              .x = 0,
                                                              .y = 0,
                                                              .width = 50,
                                                              .height = 30,
                                                              .controls = kExitWindowControls,
                                                              .borderless = true,
                                                              .never_focused = true};

}  // namespace lumadex
