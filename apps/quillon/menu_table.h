// The IDE's menu bar and tool bar as data. Menu items and tool bar buttons share one
// numbering: a button sends the command of the item with its number, and picture n belongs to
// both.
#pragma once

#include <array>

namespace quillon {

// The menu items and tool bar buttons, each one's value its number (0 to 38), menu after menu.
enum class Item : int {
    Separator = -1,  // a line between items or buttons, no item of its own
    // File
    NewSource,
    OpenSource,
    SaveSource,
    SaveSourceAs,
    ChooseIcon,
    Settings,
    Quit,
    // Edit
    Undo,
    Redo,
    Delete,
    Cut,
    Copy,
    Paste,
    InsertBlockComment,
    RemoveBlockComment,
    FindReplace,
    FindNext,
    FindInFile,
    // Compiler
    BuildAndRun,
    CreateExecutable,
    BuildWithDebugger,
    BuildWithoutDebugger,
    RestartCompiler,
    CompilerOptions,
    // Debugger
    RunDebugger,
    StopExecutable,
    ContinueExecutable,
    EndExecutable,
    StepExecutable,
    DebugOutputWindow,
    WatchlistWindow,
    VariableListWindow,
    ProfilerWindow,
    CallHistoryWindow,
    MemoryWindow,
    LibraryWindow,
    AssemblerWindow,
    // Help
    Help,
    About,
};

inline constexpr int kItemCount = static_cast<int>(Item::About) + 1;
// One picture per item number.
inline constexpr int kPictureCount = kItemCount;

constexpr int item_number(Item item) {
    return static_cast<int>(item);
}
constexpr Item item_of_number(int number) {
    return static_cast<Item>(number);
}

// The Debugger menu's items that open a debugger window at the start of a run, in a row.
inline constexpr Item kFirstDebuggerWindowItem = Item::DebugOutputWindow;
inline constexpr Item kLastDebuggerWindowItem = Item::AssemblerWindow;
inline constexpr int kDebuggerWindowCount =
    item_number(kLastDebuggerWindowItem) - item_number(kFirstDebuggerWindowItem) + 1;

// Whether the item is one of the debugger windows' items, and its place among them.
constexpr bool is_debugger_window_item(Item item) {
    return item >= kFirstDebuggerWindowItem && item <= kLastDebuggerWindowItem;
}
constexpr int debugger_window_index(Item item) {
    return item_number(item) - item_number(kFirstDebuggerWindowItem);
}
constexpr Item debugger_window_item(int index) {
    return item_of_number(item_number(kFirstDebuggerWindowItem) + index);
}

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
    ToggleCheckMark,  // a debugger window's item: opened at the start of a run
};

struct MenuEntry {
    Item item;              // Item::Separator for a separator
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
    Item button;      // the item it sends; Item::Separator for a separator
    const char* tip;  // tool tip (Windows-1252)
    bool enabled;
};

// Left to right.
extern const std::array<ToolEntry, 24> kToolBar;

// The entry of item `item`, or nullptr (a separator, a number outside the table).
const MenuEntry* menu_entry(Item item);

}  // namespace quillon
