// The IDE's menu bar and tool bar as data. Menu items and tool bar buttons share one
// numbering (0 to 38): a button sends the command of the item with its number, and picture n
// belongs to both.
#pragma once

#include <array>

namespace quillon {

enum class Command {
    NoEffect,  // the item exists but does nothing (it stays disabled)
    NewSource,
    OpenSource,
    SaveSource,
    SaveSourceAs,
    ChooseIcon,
    Settings,
    Quit,
    BuildAndRun,
    CreateExecutable,
    BuildWithDebugger,
    BuildWithoutDebugger,
    RestartCompiler,
    ToggleRunDebugger,
    ToggleCheckMark,  // items 29 to 36: a debugger window opened at the start of a run
};

inline constexpr int kPictureCount = 39;
inline constexpr int kRunDebuggerItem = 24;
inline constexpr int kFirstDebuggerWindowItem = 29;
inline constexpr int kLastDebuggerWindowItem = 36;

struct MenuEntry {
    int item;               // 0..38; -1 for a separator
    const char* menu;       // the menu title when this entry opens a new menu, else nullptr
    const char* text;       // "&" marks the access key (Windows-1252)
    const char* key_label;  // shown right of the text; only a label, no shortcut is bound
    bool enabled;
    bool checkable;
    Command command;
};

// 39 items and 11 separators, top to bottom, menu after menu.
extern const std::array<MenuEntry, 50> kMenuTable;

struct ToolEntry {
    int button;       // the item number it sends; -1 for a separator
    const char* tip;  // tool tip (Windows-1252)
    bool enabled;
};

// Left to right.
extern const std::array<ToolEntry, 24> kToolBar;

// The entry of item `item`, or nullptr.
const MenuEntry* menu_entry(int item);

}  // namespace quillon
