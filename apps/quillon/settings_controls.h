// The settings window "Einstellungen" as data: its controls' table and the names of the
// controls that the windows and tests address. The FLTK window and the Win32 window are built
// from the same table, so both show the same controls at the same places.
#pragma once

#include <array>

#include "platform/window/tool_window.h"

namespace quillon {

// Client size of the settings window and its title.
inline constexpr const char* kSettingsTitle = "Einstellungen";
inline constexpr int kSettingsWidth = 400;
inline constexpr int kSettingsHeight = 310;
// Opened this far right and down of the main window's corner.
inline constexpr int kSettingsOffset = 100;

// The controls by their number, from 1: number n is row n - 1 of kSettingsControls.
namespace settings_control {
inline constexpr int kDebuggerBrowse = 2;
inline constexpr int kDebuggerPath = 3;
inline constexpr int kCompilerBrowse = 5;
inline constexpr int kCompilerPath = 6;
// The eight debugger windows' boxes, in the Debugger menu's order.
inline constexpr int kFirstDebuggerWindow = 7;
// INLINEASM, THREAD, ONERROR, XPSKIN.
inline constexpr int kFirstCompilerOption = 15;
inline constexpr int kCompilerOptionCount = 4;
inline constexpr int kCallOnStart = 19;
inline constexpr int kCallOnEnd = 20;
inline constexpr int kOk = 21;
inline constexpr int kCancel = 22;
inline constexpr int kApply = 23;
inline constexpr int kCount = 23;

constexpr int debugger_window_box(int index) {
    return kFirstDebuggerWindow + index;
}
constexpr int compiler_option_box(int index) {
    return kFirstCompilerOption + index;
}
}  // namespace settings_control

extern const std::array<platform::ControlPlace, settings_control::kCount> kSettingsControls;

// The font of the IDE's controls: Courier, 10 points.
inline constexpr int kControlFontPixels = 13;

}  // namespace quillon
