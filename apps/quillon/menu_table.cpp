#include "apps/quillon/menu_table.h"

namespace quillon {

using C = Command;

// clang-format off
const std::array<MenuEntry, 50> kMenuTable = {{
    {0,  "&Datei",      "&Neu",                      "Strg+N", true,  false, C::NewSource},
    {1,  nullptr,       "&\xD6" "ffnen ...",         "Strg+O", true,  false, C::OpenSource},
    {2,  nullptr,       "&Speichern",                "Strg+S", true,  false, C::SaveSource},
    {3,  nullptr,       "Speichern &als ...",        nullptr,  true,  false, C::SaveSourceAs},
    {4,  nullptr,       "&Icon",                     "Strg+I", true,  false, C::ChooseIcon},
    {-1, nullptr,       nullptr,                     nullptr,  false, false, C::NoEffect},
    {5,  nullptr,       "&Einstellungen ...",        nullptr,  true,  false, C::Settings},
    {-1, nullptr,       nullptr,                     nullptr,  false, false, C::NoEffect},
    {6,  nullptr,       "&Beenden",                  "Alt+F4", true,  false, C::Quit},
    {7,  "&Bearbeiten", "&R\xFC" "ckg\xE4ngig",      "Strg+Z", false, false, C::NoEffect},
    {8,  nullptr,       "&Wiederholen",              "Strg+Y", false, false, C::NoEffect},
    {-1, nullptr,       nullptr,                     nullptr,  false, false, C::NoEffect},
    {9,  nullptr,       "&L\xF6schen",               "Entf",   false, false, C::NoEffect},
    {10, nullptr,       "A&usschneiden",             "Strg+X", false, false, C::NoEffect},
    {11, nullptr,       "&Kopieren",                 "Strg+C", false, false, C::NoEffect},
    {12, nullptr,       "&Einf\xFCgen",              "Strg+V", false, false, C::NoEffect},
    {-1, nullptr,       nullptr,                     nullptr,  false, false, C::NoEffect},
    {13, nullptr,       "&Blockkommentar einf\xFCgen", "Strg+B", false, false, C::NoEffect},
    {14, nullptr,       "Blo&ckkommentar entfernen", "Alt+B",  false, false, C::NoEffect},
    {-1, nullptr,       nullptr,                     nullptr,  false, false, C::NoEffect},
    {15, nullptr,       "&Suchen/Ersetzen",          "Strg+F", false, false, C::NoEffect},
    {16, nullptr,       "&Weitersuchen",             "F3",     false, false, C::NoEffect},
    {17, nullptr,       "Suchen &in Datei",          nullptr,  false, false, C::NoEffect},
    {18, "&Compiler",   "&Kompilieren und Starten",  "F5",     true,  false, C::BuildAndRun},
    {19, nullptr,       "&Executable erstellen ...", "F6",     true,  false, C::CreateExecutable},
    {-1, nullptr,       nullptr,                     nullptr,  false, false, C::NoEffect},
    {20, nullptr,       "&Mit Debugger kompilieren", "F7",     true,  false, C::BuildWithDebugger},
    {21, nullptr,       "&Ohne Debugger kompilieren", "F8",    true,  false, C::BuildWithoutDebugger},
    {-1, nullptr,       nullptr,                     nullptr,  false, false, C::NoEffect},
    {22, nullptr,       "&Compiler neustarten",      nullptr,  true,  false, C::RestartCompiler},
    {-1, nullptr,       nullptr,                     nullptr,  false, false, C::NoEffect},
    {23, nullptr,       "&Compiler-Optionen ...",    nullptr,  true,  false, C::Settings},
    {24, "D&ebugger",   "&Debugger verwenden",       nullptr,  true,  true,  C::ToggleRunDebugger},
    {-1, nullptr,       nullptr,                     nullptr,  false, false, C::NoEffect},
    {25, nullptr,       "Executable s&topen",        nullptr,  false, false, C::NoEffect},
    {26, nullptr,       "Executable &fortsetzen",    nullptr,  false, false, C::NoEffect},
    {27, nullptr,       "Executable &beenden",       nullptr,  false, false, C::NoEffect},
    {28, nullptr,       "Executable &schritt",       nullptr,  false, false, C::NoEffect},
    {-1, nullptr,       nullptr,                     nullptr,  false, false, C::NoEffect},
    {29, nullptr,       "D&ebug-Ausgabe",            nullptr,  true,  true,  C::ToggleCheckMark},
    {30, nullptr,       "Be&obachtungsliste",        nullptr,  true,  true,  C::ToggleCheckMark},
    {31, nullptr,       "&Variablenliste",           nullptr,  true,  true,  C::ToggleCheckMark},
    {32, nullptr,       "Pro&grammanalyse",          nullptr,  true,  true,  C::ToggleCheckMark},
    {33, nullptr,       "Auf&rufverfolgung",         nullptr,  true,  true,  C::ToggleCheckMark},
    {34, nullptr,       "S&peicheranzeige",          nullptr,  true,  true,  C::ToggleCheckMark},
    {35, nullptr,       "&Library Anzeiger",         nullptr,  true,  true,  C::ToggleCheckMark},
    {36, nullptr,       "&Assembler",                nullptr,  true,  true,  C::ToggleCheckMark},
    {37, "&Hilfe",      "&Hilfe",                    "F1",     false, false, C::NoEffect},
    {-1, nullptr,       nullptr,                     nullptr,  false, false, C::NoEffect},
    {38, nullptr,       "&\xFC" "ber",               nullptr,  false, false, C::NoEffect},
}};
// clang-format on

// clang-format off
const std::array<ToolEntry, 24> kToolBar = {{
    {0,  "Neu",                       true},
    {1,  "\xD6" "ffnen",              true},
    {2,  "Speichern",                 true},
    {-1, nullptr,                     false},
    {4,  "Icon",                      true},
    {-1, nullptr,                     false},
    {10, "Ausschneiden",              false},
    {11, "Kopieren",                  false},
    {12, "Einf\xFCgen",               false},
    {-1, nullptr,                     false},
    {7,  "R\xFC" "ckg\xE4ngig",        false},
    {8,  "Wiederholen",               false},
    {-1, nullptr,                     false},
    {18, "Kompilieren und Starten",   true},
    {19, "Executable erstellen ...",  true},
    {23, "Compiler-Optionen ...",     true},
    {20, "Mit Debugger kompilieren",  true},
    {21, "Ohne Debugger kompilieren", true},
    {-1, nullptr,                     false},
    {24, "Debugger verwenden",        true},
    {25, "Executable stopen",         false},
    {26, "Executable fortsetzen",     false},
    {27, "Executable beenden",        false},
    {28, "Executable schritt",        false},
}};
// clang-format on

const MenuEntry* menu_entry(int item) {
    for (const MenuEntry& entry : kMenuTable) {
        if (entry.item == item && item >= 0) return &entry;
    }
    return nullptr;
}

}  // namespace quillon
