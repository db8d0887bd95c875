// The values the IDE keeps in its preferences file, and the table of their groups, keys and
// defaults in the order in which the IDE reads and writes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "apps/quillon/preferences.h"

namespace quillon {

// One entry per key, in file order.
enum class Pref {
    MainX,
    MainY,
    MainW,
    MainH,
    MainM,
    PBCompiler,
    PBDebugger,
    RunDebugger,
    AutoOpenDebugOutput,
    AutoOpenWatchlist,
    AutoOpenVariableViewer,
    AutoOpenProfiler,
    AutoOpenHistory,
    AutoOpenMemoryViewer,
    AutoOpenLibraryViewer,
    AutoOpenAsmWindow,
    CallOnStart,
    CallOnEnd,
    InlineAsm,
    Thread,
    OnError,
    XpSkin,
};
inline constexpr size_t kPrefCount = 22;

struct PrefEntry {
    Pref id;
    const char* group;
    const char* key;
    bool is_text;
    int64_t default_number;
    // A text default as the system words it ("C:\..."): the file keeps these words, so it
    // stays valid wherever the drive root lies; the path is made native only when used.
    const char* default_text;
};

// The 22 keys in the order of the file.
extern const std::array<PrefEntry, kPrefCount> kPrefTable;

// Window states as the file stores them.
inline constexpr int64_t kStateNormal = 0;
inline constexpr int64_t kStateMaximized = 16777216;
inline constexpr int64_t kStateMinimized = 536870912;

struct IdeSettings {
    IdeSettings();  // every key at its default

    int64_t& number(Pref p) { return numbers[static_cast<size_t>(p)]; }
    int64_t number(Pref p) const { return numbers[static_cast<size_t>(p)]; }
    bool flag(Pref p) const { return number(p) != 0; }

    std::array<int64_t, kPrefCount> numbers{};
    std::string compiler_path;
    std::string debugger_path;
};

// Reads all three groups (missing keys and groups give the defaults).
IdeSettings read_settings(const PreferencesDocument& doc);

// Writes all 22 keys in table order (the quit write).
void write_settings(PreferencesDocument& doc, const IdeSettings& settings);

// Writes the ten keys of group "Debugger" (before a debugger run).
void write_debugger_group(PreferencesDocument& doc, const IdeSettings& settings);

}  // namespace quillon
