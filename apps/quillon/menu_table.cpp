/*
 * Defines the menu bar and the tool bar as static tables that the windows build from, each row
 * tying an Item to its label and behaviour. In the menu table, a non-null second field opens a new
 * menu (five of them), and Separator rows carry no texts. The first flag is true exactly on rows
 * whose command is not NoEffect. The second flag is true on RunDebugger and the eight
 * debugger-window items, the rows with toggle commands. Settings and CompilerOptions share
 * Command::Settings. Tool bar rows reuse Items from the menu table, with the same enabled pattern.
 */
#include "apps/quillon/menu_table.h"

namespace quillon {

using C = Command;
using I = Item;

// clang-format off
const std::array<MenuEntry, 50> kMenuTable = {{
    {I::NewSource,            "&Datei",      "&Neu",                        "Strg+N", true,  false, C::NewSource},
    {I::OpenSource,           nullptr,       "&\xD6" "ffnen ...",           "Strg+O", true,  false, C::OpenSource},
    {I::SaveSource,           nullptr,       "&Speichern",                  "Strg+S", true,  false, C::SaveSource},
    {I::SaveSourceAs,         nullptr,       "Speichern &als ...",          nullptr,  true,  false, C::SaveSourceAs},
    {I::ChooseIcon,           nullptr,       "&Icon",                       "Strg+I", true,  false, C::ChooseIcon},
    {I::Separator,            nullptr,       nullptr,                       nullptr,  false, false, C::NoEffect},
    {I::Settings,             nullptr,       "&Einstellungen ...",          nullptr,  true,  false, C::Settings},
    {I::Separator,            nullptr,       nullptr,                       nullptr,  false, false, C::NoEffect},
    {I::Quit,                 nullptr,       "&Beenden",                    "Alt+F4", true,  false, C::Quit},
    {I::Undo,                 "&Bearbeiten", "&R\xFC" "ckg\xE4ngig",        "Strg+Z", false, false, C::NoEffect},
    {I::Redo,                 nullptr,       "&Wiederholen",                "Strg+Y", false, false, C::NoEffect},
    {I::Separator,            nullptr,       nullptr,                       nullptr,  false, false, C::NoEffect},
    {I::Delete,               nullptr,       "&L\xF6schen",                 "Entf",   false, false, C::NoEffect},
    {I::Cut,                  nullptr,       "A&usschneiden",               "Strg+X", false, false, C::NoEffect},
    {I::Copy,                 nullptr,       "&Kopieren",                   "Strg+C", false, false, C::NoEffect},
    {I::Paste,                nullptr,       "&Einf\xFCgen",                "Strg+V", false, false, C::NoEffect},
    {I::Separator,            nullptr,       nullptr,                       nullptr,  false, false, C::NoEffect},
    {I::InsertBlockComment,   nullptr,       "&Blockkommentar einf\xFCgen", "Strg+B", false, false, C::NoEffect},
    {I::RemoveBlockComment,   nullptr,       "Blo&ckkommentar entfernen",   "Alt+B",  false, false, C::NoEffect},
    {I::Separator,            nullptr,       nullptr,                       nullptr,  false, false, C::NoEffect},
    {I::FindReplace,          nullptr,       "&Suchen/Ersetzen",            "Strg+F", false, false, C::NoEffect},
    {I::FindNext,             nullptr,       "&Weitersuchen",               "F3",     false, false, C::NoEffect},
    {I::FindInFile,           nullptr,       "Suchen &in Datei",            nullptr,  false, false, C::NoEffect},
    {I::BuildAndRun,          "&Compiler",   "&Kompilieren und Starten",    "F5",     true,  false, C::BuildAndRun},
    {I::CreateExecutable,     nullptr,       "&Executable erstellen ...",   "F6",     true,  false, C::CreateExecutable},
    {I::Separator,            nullptr,       nullptr,                       nullptr,  false, false, C::NoEffect},
    {I::BuildWithDebugger,    nullptr,       "&Mit Debugger kompilieren",   "F7",     true,  false, C::BuildWithDebugger},
    {I::BuildWithoutDebugger, nullptr,       "&Ohne Debugger kompilieren",  "F8",     true,  false, C::BuildWithoutDebugger},
    {I::Separator,            nullptr,       nullptr,                       nullptr,  false, false, C::NoEffect},
    {I::RestartCompiler,      nullptr,       "&Compiler neustarten",        nullptr,  true,  false, C::RestartCompiler},
    {I::Separator,            nullptr,       nullptr,                       nullptr,  false, false, C::NoEffect},
    {I::CompilerOptions,      nullptr,       "&Compiler-Optionen ...",      nullptr,  true,  false, C::Settings},
    {I::RunDebugger,          "D&ebugger",   "&Debugger verwenden",         nullptr,  true,  true,  C::ToggleRunDebugger},
    {I::Separator,            nullptr,       nullptr,                       nullptr,  false, false, C::NoEffect},
    {I::StopExecutable,       nullptr,       "Executable s&topen",          nullptr,  false, false, C::NoEffect},
    {I::ContinueExecutable,   nullptr,       "Executable &fortsetzen",      nullptr,  false, false, C::NoEffect},
    {I::EndExecutable,        nullptr,       "Executable &beenden",         nullptr,  false, false, C::NoEffect},
    {I::StepExecutable,       nullptr,       "Executable &schritt",         nullptr,  false, false, C::NoEffect},
    {I::Separator,            nullptr,       nullptr,                       nullptr,  false, false, C::NoEffect},
    {I::DebugOutputWindow,    nullptr,       "D&ebug-Ausgabe",              nullptr,  true,  true,  C::ToggleCheckMark},
    {I::WatchlistWindow,      nullptr,       "Be&obachtungsliste",          nullptr,  true,  true,  C::ToggleCheckMark},
    {I::VariableListWindow,   nullptr,       "&Variablenliste",             nullptr,  true,  true,  C::ToggleCheckMark},
    {I::ProfilerWindow,       nullptr,       "Pro&grammanalyse",            nullptr,  true,  true,  C::ToggleCheckMark},
    {I::CallHistoryWindow,    nullptr,       "Auf&rufverfolgung",           nullptr,  true,  true,  C::ToggleCheckMark},
    {I::MemoryWindow,         nullptr,       "S&peicheranzeige",            nullptr,  true,  true,  C::ToggleCheckMark},
    {I::LibraryWindow,        nullptr,       "&Library Anzeiger",           nullptr,  true,  true,  C::ToggleCheckMark},
    {I::AssemblerWindow,      nullptr,       "&Assembler",                  nullptr,  true,  true,  C::ToggleCheckMark},
    {I::Help,                 "&Hilfe",      "&Hilfe",                      "F1",     false, false, C::NoEffect},
    {I::Separator,            nullptr,       nullptr,                       nullptr,  false, false, C::NoEffect},
    {I::About,                nullptr,       "&\xFC" "ber",                 nullptr,  false, false, C::NoEffect},
}};
// clang-format on

// clang-format off
const std::array<ToolEntry, 24> kToolBar = {{
    {I::NewSource,            "Neu",                       true},
    {I::OpenSource,           "\xD6" "ffnen",              true},
    {I::SaveSource,           "Speichern",                 true},
    {I::Separator,            nullptr,                     false},
    {I::ChooseIcon,           "Icon",                      true},
    {I::Separator,            nullptr,                     false},
    {I::Cut,                  "Ausschneiden",              false},
    {I::Copy,                 "Kopieren",                  false},
    {I::Paste,                "Einf\xFCgen",               false},
    {I::Separator,            nullptr,                     false},
    {I::Undo,                 "R\xFC" "ckg\xE4ngig",       false},
    {I::Redo,                 "Wiederholen",               false},
    {I::Separator,            nullptr,                     false},
    {I::BuildAndRun,          "Kompilieren und Starten",   true},
    {I::CreateExecutable,     "Executable erstellen ...",  true},
    {I::CompilerOptions,      "Compiler-Optionen ...",     true},
    {I::BuildWithDebugger,    "Mit Debugger kompilieren",  true},
    {I::BuildWithoutDebugger, "Ohne Debugger kompilieren", true},
    {I::Separator,            nullptr,                     false},
    {I::RunDebugger,          "Debugger verwenden",        true},
    {I::StopExecutable,       "Executable stopen",         false},
    {I::ContinueExecutable,   "Executable fortsetzen",     false},
    {I::EndExecutable,        "Executable beenden",        false},
    {I::StepExecutable,       "Executable schritt",        false},
}};
// clang-format on

const MenuEntry* menu_entry(Item item) {
    // A linear scan over all 50 rows; the first row whose item matches is returned as a pointer
    // into the static table, valid for the program's lifetime.
    for (const MenuEntry& entry : kMenuTable) {
        // Separator occurs many times and identifies no single row, so it never matches and a
        // lookup for it scans the whole table and ends with nullptr.
        if (entry.item == item && item != Item::Separator) return &entry;
    }
    // Also reached for any Item without a row in the table; callers must check for null.
    return nullptr;
}

}  // namespace quillon
