/*
 * Holds the table of the 22 preferences keys and moves IdeSettings to and from a
 * PreferencesDocument in table order. The constructor seeds every slot from the table's defaults.
 * read_settings overlays whatever the file holds. write_settings writes every entry, and
 * write_debugger_group writes only the entries of group "Debugger". Numbers live in one array
 * indexed by Pref, while the two text entries use their own strings, reached through text_slot.
 */
#include "apps/quillon/ide_settings.h"

namespace quillon {

// clang-format off
const std::array<PrefEntry, kPrefCount> kPrefTable = {{
    {Pref::MainX,                  "PureBasic", "MainX",                  false, 100, nullptr},
    {Pref::MainY,                  "PureBasic", "MainY",                  false, 100, nullptr},
    {Pref::MainW,                  "PureBasic", "MainW",                  false, 640, nullptr},
    {Pref::MainH,                  "PureBasic", "MainH",                  false, 320, nullptr},
    {Pref::MainM,                  "PureBasic", "MainM",                  false, 0,   nullptr},
    {Pref::PBCompiler,             "PureBasic", "PBCompiler",             true,  0,
     "C:\\Programme\\PureBasic\\Compilers\\pbcompiler.exe"},
    {Pref::PBDebugger,             "PureBasic", "PBDebugger",             true,  0,
     "C:\\Programme\\PureBasic\\Compilers\\PBDebugger.exe"},
    {Pref::RunDebugger,            "PureBasic", "RunDebugger",            false, 0,   nullptr},
    {Pref::AutoOpenDebugOutput,    "Debugger",  "AutoOpenDebugOutput",    false, 0,   nullptr},
    {Pref::AutoOpenWatchlist,      "Debugger",  "AutoOpenWatchlist",      false, 0,   nullptr},
    {Pref::AutoOpenVariableViewer, "Debugger",  "AutoOpenVariableViewer", false, 0,   nullptr},
    {Pref::AutoOpenProfiler,       "Debugger",  "AutoOpenProfiler",       false, 0,   nullptr},
    {Pref::AutoOpenHistory,        "Debugger",  "AutoOpenHistory",        false, 0,   nullptr},
    {Pref::AutoOpenMemoryViewer,   "Debugger",  "AutoOpenMemoryViewer",   false, 0,   nullptr},
    {Pref::AutoOpenLibraryViewer,  "Debugger",  "AutoOpenLibraryViewer",  false, 0,   nullptr},
    {Pref::AutoOpenAsmWindow,      "Debugger",  "AutoOpenAsmWindow",      false, 0,   nullptr},
    {Pref::CallOnStart,            "Debugger",  "CallOnStart",            false, 0,   nullptr},
    {Pref::CallOnEnd,              "Debugger",  "CallOnEnd",              false, 0,   nullptr},
    {Pref::InlineAsm,              "Compiler",  "INLINEASM",              false, 1,   nullptr},
    {Pref::Thread,                 "Compiler",  "THREAD",                 false, 1,   nullptr},
    {Pref::OnError,                "Compiler",  "ONERROR",                false, 1,   nullptr},
    {Pref::XpSkin,                 "Compiler",  "XPSKIN",                 false, 1,   nullptr},
}};
// clang-format on

namespace {

// Any Pref other than PBCompiler yields debugger_path, so this is meant only for the two entries
// with is_text set, PBCompiler and PBDebugger.
std::string& text_slot(IdeSettings& s, Pref p) {
    return p == Pref::PBCompiler ? s.compiler_path : s.debugger_path;
}
const std::string& text_slot(const IdeSettings& s, Pref p) {
    return p == Pref::PBCompiler ? s.compiler_path : s.debugger_path;
}

// The program holds these as check marks, so they go back as 1 or 0 whatever was read.
bool is_check_mark(Pref p) {
    // Relies on the enum order, where the eight AutoOpen keys sit contiguously between
    // AutoOpenDebugOutput and AutoOpenAsmWindow; CallOnStart, CallOnEnd and the compiler options
    // fall outside and keep their stored number.
    return p == Pref::RunDebugger ||
           (p >= Pref::AutoOpenDebugOutput && p <= Pref::AutoOpenAsmWindow);
}

// The group is selected for every entry, so the write does not depend on which group the document
// had selected before. Example: a read value of 5 for AutoOpenWatchlist is written back as 1,
// while 5 for CallOnStart stays 5.
void write_entry(PreferencesDocument& doc, const IdeSettings& settings, const PrefEntry& entry) {
    doc.select_group(entry.group);
    if (entry.is_text) {
        doc.write_text(entry.key, text_slot(settings, entry.id));
    } else if (is_check_mark(entry.id)) {
        doc.write_integer(entry.key, settings.flag(entry.id) ? 1 : 0);
    } else {
        doc.write_integer(entry.key, settings.number(entry.id));
    }
}

}  // namespace

IdeSettings::IdeSettings() {
    for (const PrefEntry& entry : kPrefTable) {
        if (entry.is_text) {
            // Text entries leave their slot in numbers at the zero from value-initialisation; only
            // the string gets the table default.
            text_slot(*this, entry.id) = entry.default_text;
        } else {
            number(entry.id) = entry.default_number;
        }
    }
}

IdeSettings read_settings(const PreferencesDocument& doc_in) {
    PreferencesDocument doc = doc_in;  // selecting a group is not a change to the caller's file
    IdeSettings settings;
    for (const PrefEntry& entry : kPrefTable) {
        doc.select_group(entry.group);
        if (entry.is_text) {
            std::string& slot = text_slot(settings, entry.id);
            // The fallback is the slot itself, which already holds the table default from the
            // IdeSettings constructor.
            slot = doc.read_text(entry.key, slot);
        } else {
            settings.number(entry.id) = doc.read_integer(entry.key, entry.default_number);
        }
    }
    return settings;
}

void write_settings(PreferencesDocument& doc, const IdeSettings& settings) {
    for (const PrefEntry& entry : kPrefTable) write_entry(doc, settings, entry);
}

// Group names are compared by content rather than by pointer; the matching entries are the eight
// AutoOpen keys plus CallOnStart and CallOnEnd.
void write_debugger_group(PreferencesDocument& doc, const IdeSettings& settings) {
    for (const PrefEntry& entry : kPrefTable) {
        if (std::string_view(entry.group) == "Debugger") write_entry(doc, settings, entry);
    }
}

}  // namespace quillon
