/*
 * Drives the IDE from menu items. Ide keeps the source path, icon path, line ending and settings,
 * and asks IdePorts for requesters, editor text and boxes. It talks to the compiler through its
 * CompilerLink, which reports back through the Ide's own event overrides such as compiled. A build
 * writes the editor text to a fixed output file, sends SOURCE, TARGET, INCLUDEPATH, an optional
 * ICON line and a COMPILE line, and arms flags that compiled reads when SUCCESS arrives. Running
 * the debugger writes the settings into the preferences document, closes it for the debugger and
 * reopens it afterwards.
 */
#include "apps/quillon/ide.h"

#include <cstddef>
#include <sstream>

#include "apps/quillon/drive_paths.h"
#include "apps/quillon/menu_table.h"
#include "apps/quillon/protocol_line.h"
#include "platform/os/regular_file.h"

namespace quillon {

namespace {

constexpr const char* kSourcePattern = "PureBasic-Quellcode|*.pb;*.pbi|Alle Datein|*.*";
constexpr const char* kIconPattern = "PureBasic-Symbol|*.ico;*.bmp|Alle Datein|*.*";
constexpr const char* kExecutablePattern = "Executable (*.exe)|*.exe|Alle Datein|*.*";
constexpr const char* kProgramName = "PB_CompilerOutput.exe";
constexpr const char* kPreferencesError =
    "Konnte die Einstellungsdatei nicht \xD6"
    "ffnen oder Erstellen";

// In the order of the debugger windows' items.
constexpr std::array<Pref, kDebuggerWindowCount> kDebuggerWindowPrefs = {
    Pref::AutoOpenDebugOutput,   Pref::AutoOpenWatchlist, Pref::AutoOpenVariableViewer,
    Pref::AutoOpenProfiler,      Pref::AutoOpenHistory,   Pref::AutoOpenMemoryViewer,
    Pref::AutoOpenLibraryViewer, Pref::AutoOpenAsmWindow,
};
// kOptionPrefs and kOptionFields run in parallel: the preference at index i is sent as the field
// at index i.
constexpr std::array<Pref, 4> kOptionPrefs = {Pref::InlineAsm, Pref::Thread, Pref::OnError,
                                              Pref::XpSkin};
constexpr std::array<const char*, 4> kOptionFields = {"INLINEASM", "THREAD", "ONERROR", "XPSKIN"};

// Only plain files are written and read: a pipe or a device under the name would hold the
// IDE's one thread.
bool write_file(const std::string& path, const std::string& bytes) {
    return platform::replace_regular_file(path,
                                          std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Whether a plain file under the name can be opened for reading (none of it is read).
bool readable(const std::string& path) {
    // With a limit of 0 no content is wanted; only whether the call succeeds becomes the result.
    return static_cast<bool>(platform::read_regular_file(path, 0, platform::OverCap::KeepFirst));
}

// Far more than any source the editor could show; a longer file opens as an empty one.
constexpr std::size_t kMaxSourceBytes = std::size_t{64} << 20;

}  // namespace

std::string editor_output_path() {
    return drive_path("PB_EditorOutput.pb");
}
std::string debugger_options_path() {
    return drive_path("PB_DebuggerOutput.txt");
}
std::string preferences_path() {
    return drive_path("PureBasic.ini");
}

std::string caret_status(const std::string& text, size_t start, size_t end) {
    start = std::min(start, text.size());
    size_t line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < start; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    // The column is measured from the start of the selection's first line to its end.
    const long column = static_cast<long>(end) - static_cast<long>(line_start) + 1;
    return "Zeile: " + std::to_string(line) + "   Spalte: " + std::to_string(column);
}

std::vector<std::string> option_fields(const IdeSettings& settings) {
    std::vector<std::string> fields;
    for (size_t i = 0; i < kOptionPrefs.size(); ++i) {
        // Only a value of exactly 1 turns an option on; any other number leaves its field out.
        if (settings.number(kOptionPrefs[i]) == 1) fields.emplace_back(kOptionFields[i]);
    }
    return fields;
}

Ide::Ide(IdePorts& ports, PreferencesFile& prefs, IdeSettings settings,
         std::chrono::milliseconds compiler_timeout)
    : ports_(ports),
      prefs_(prefs),
      settings_(std::move(settings)),
      link_(*this, compiler_timeout) {}

// RunDebugger gets both a check mark and a pressed state from its flag. Each debugger window item
// gets only a check mark.
void Ide::show_toggles() {
    ports_.show_check_mark(Item::RunDebugger, settings_.flag(Pref::RunDebugger));
    ports_.show_pressed(Item::RunDebugger, settings_.flag(Pref::RunDebugger));
    for (int i = 0; i < kDebuggerWindowCount; ++i) {
        const Item item = debugger_window_item(i);
        ports_.show_check_mark(item, check_mark(item));
    }
}

void Ide::start_compiler() {
    link_.start(settings_.compiler_path);
}

// Items that are neither RunDebugger nor a debugger window never show a check mark.
bool Ide::check_mark(Item item) const {
    if (item == Item::RunDebugger) return settings_.flag(Pref::RunDebugger);
    if (is_debugger_window_item(item))
        return settings_.flag(
            kDebuggerWindowPrefs[static_cast<size_t>(debugger_window_index(item))]);
    return false;
}

void Ide::command(Item item) {
    const MenuEntry* entry = menu_entry(item);
    // Items with no table entry, or with a disabled entry, do nothing.
    if (!entry || !entry->enabled) return;
    switch (entry->command) {
        case Command::NoEffect:
            break;
        case Command::NewSource:
            new_source();
            break;
        case Command::OpenSource:
            open_source();
            break;
        case Command::SaveSource:
            save_source();
            break;
        case Command::SaveSourceAs:
            save_source_as();
            break;
        case Command::ChooseIcon:
            choose_icon();
            break;
        case Command::Settings:
            ports_.open_settings();
            break;
        case Command::Quit:
            request_quit();
            break;
        case Command::BuildAndRun:
        case Command::CreateExecutable:
        case Command::BuildWithDebugger:
        case Command::BuildWithoutDebugger:
            build(item);
            break;
        case Command::RestartCompiler:
            link_.restart(settings_.compiler_path);
            break;
        case Command::ToggleRunDebugger:
            toggle(Pref::RunDebugger, item);
            break;
        case Command::ToggleCheckMark:
            // The preference is found through the item's debugger-window index, so this command
            // expects one of those window items.
            toggle(kDebuggerWindowPrefs[static_cast<size_t>(debugger_window_index(item))], item);
            break;
    }
}

void Ide::toggle(Pref pref, Item item) {
    // The flag is inverted and stored as 1 or 0, and the menu shows the new value at once.
    const bool on = !settings_.flag(pref);
    settings_.number(pref) = on ? 1 : 0;
    ports_.show_check_mark(item, on);
    if (item == Item::RunDebugger) ports_.show_pressed(item, on);
}

void Ide::new_source() {
    source_path_.clear();
    icon_path_.clear();
    // A new source uses CR LF until a file with another ending is opened.
    line_ending_ = LineEnding::CrLf;
    ports_.set_editor_text("");
}

void Ide::derive_icon_path() {
    // The icon is expected beside the source, with .ico in place of .pb or .pbi; for example,
    // demo.pb gives demo.ico.
    icon_path_ = replace_source_ending(source_path_, ".ico");
}

void Ide::open_source() {
    const std::string chosen = ports_.open_requester(
        "Datei \xF6"
        "ffnen",
        source_path_, kSourcePattern);
    // An empty choice leaves the paths and the editor unchanged.
    if (chosen.empty()) return;
    source_path_ = chosen;
    derive_icon_path();
    // Checked and read through one open: a file that cannot be read opens empty.
    const platform::FileContents file = platform::read_regular_file(source_path_, kMaxSourceBytes);
    std::string text(file.bytes.begin(), file.bytes.end());
    // The text stops at the first NUL byte. When there is none, find returns npos and substr keeps
    // the whole text.
    text = text.substr(0, text.find('\0'));
    // The detected ending is stored in line_ending_, and source_text uses it again when saving.
    line_ending_ = line_ending_of(text);
    ports_.set_editor_text(editor_lines(text));
    // The derived icon path is dropped unless a plain file by that name can be opened.
    if (!readable(icon_path_)) icon_path_.clear();
}

std::string Ide::source_text() {
    // Lines pasted with CR LF or CR into the editor take the file's ending too.
    return file_lines(editor_lines(ports_.editor_text()), line_ending_);
}

void Ide::write_source() {
    write_file(source_path_, source_text());
}

void Ide::save_source() {
    // Without a path, saving goes through the requester just as Save As does.
    if (source_path_.empty()) {
        save_source_as();
        return;
    }
    write_source();
}

void Ide::save_source_as() {
    const std::string chosen =
        ports_.save_requester("Datei speichern", source_path_, kSourcePattern);
    if (chosen.empty()) return;
    source_path_ = chosen;
    derive_icon_path();
    write_source();
    // The check comes after writing, so the derived icon stays only if such a file already exists
    // beside the new path.
    if (!readable(icon_path_)) icon_path_.clear();
}

void Ide::choose_icon() {
    const std::string chosen = ports_.open_requester(
        "Symbol \xF6"
        "ffnen",
        source_path_, kIconPattern);
    // An empty choice keeps the current icon.
    if (!chosen.empty()) icon_path_ = chosen;
}

std::string Ide::program_path() const {
    // Without a saved source, the program goes below the drive root. Otherwise it goes beside the
    // source; for example, folder/x.pb gives folder/PB_CompilerOutput.exe.
    return source_path_.empty() ? drive_path(kProgramName) : folder_of(source_path_) + kProgramName;
}

std::string Ide::include_folder() const {
    return source_path_.empty() ? drive_root() : folder_of(source_path_);
}

void Ide::build(Item item) {
    // All three after-success flags are cleared first, so a SUCCESS acts only for the latest build
    // item.
    run_on_success_ = debug_on_success_ = execute_on_success_ = false;
    if (!link_.alive()) {
        ports_.show_box("Fehler", std::string(kCrashText), BoxKind::Error);
        // A dead compiler is reported and started again, and no request is sent for this build.
        link_.start(settings_.compiler_path);
    } else if (!write_file(editor_output_path(), source_text())) {
        ports_.show_box("Fehler", "Konnte Datei : \r\n\t\"C:\\PB_EditorOutput.pb\" nicht erstellen",
                        BoxKind::Error);
    } else {
        send_request(item);
    }
    // The flag is set on every path: a SUCCESS from a restarted compiler still acts on it.
    if (item == Item::BuildAndRun) run_on_success_ = true;
    if (item == Item::BuildWithDebugger) debug_on_success_ = true;
    if (item == Item::BuildWithoutDebugger) execute_on_success_ = true;
}

void Ide::send_request(Item item) {
    // The source always comes from the fixed editor output file that build has just written.
    link_.send_line(join_fields({"SOURCE", editor_output_path()}));
    std::string target = program_path();
    if (item == Item::CreateExecutable) {
        const std::string preset = source_path_.empty()
                                       ? std::string(kProgramName)
                                       : replace_source_ending(source_path_, ".exe");
        // For CreateExecutable, the requester is preset to the source name with .exe, or to the
        // program name when the source is unsaved.
        target = ports_.save_requester("Executable erstellen", preset, kExecutablePattern);
    }
    link_.send_line(join_fields({"TARGET", target}));
    link_.send_line(join_fields({"INCLUDEPATH", include_folder()}));
    if (!icon_path_.empty()) link_.send_line(join_fields({"ICON", icon_path_}));
    // When the executable requester returns empty, SOURCE, an empty TARGET and INCLUDEPATH have
    // already been sent, but no COMPILE line follows.
    if (item == Item::CreateExecutable && target.empty()) return;

    std::vector<std::string> compile = {"COMPILE", "PROGRESS", "WARNINGS"};
    for (std::string& option : option_fields(settings_)) compile.push_back(std::move(option));
    // The debugger is requested for BuildWithDebugger, and for BuildAndRun when the RunDebugger
    // setting is on. CreateExecutable and BuildWithoutDebugger never request it.
    const bool debugger = item == Item::BuildWithDebugger ||
                          (item == Item::BuildAndRun && settings_.flag(Pref::RunDebugger));
    if (debugger) compile.emplace_back("DEBUGGER");
    compile.emplace_back("DYNAMICCPU");
    link_.send_line(join_fields(compile));
}

void Ide::compiled() {
    // BuildAndRun runs either the debugger or the program, depending on the RunDebugger flag at
    // the moment SUCCESS arrives.
    if (run_on_success_) {
        if (settings_.flag(Pref::RunDebugger)) {
            run_debugger();
        } else {
            run_program();
        }
    }
    // If run_debugger failed to reopen the preferences, nothing further is started.
    if (must_end_at_once_) return;
    if (debug_on_success_) run_debugger();
    if (must_end_at_once_) return;
    if (execute_on_success_) run_program();
}

void Ide::run_program() {
    // The program starts detached, with the include folder as its working directory.
    platform::start_detached({program_path(), {}, include_folder()});
}

void Ide::run_debugger() {
    // The settings are written and the file is closed before the debugger starts, because the
    // options give the debugger the preferences path.
    write_debugger_group(prefs_.document(), settings_);
    prefs_.close();

    std::ostringstream options;
    options << "EXEFILE " << program_path() << "\r\n"
            << "COMMANDLINE \r\n"
            << "PREFERENCES " << prefs_.path() << "\r\n"
            << "WARNINGS DISPLAY\r\n"
            << "SOURCEFILE " << editor_output_path() << "\r\n";
    write_file(debugger_options_path(), options.str());

    // The current window state is stored in MainM. The window is minimized around the debugger's
    // run and then set back to that state.
    const int64_t state = ports_.window_state();
    settings_.number(Pref::MainM) = state;
    ports_.set_window_state(kStateMinimized);
    const std::string debugger = platform_path(settings_.debugger_path);
    platform::run_and_wait({debugger, {"-o", debugger_options_path()}, folder_of(debugger)});
    ports_.set_window_state(state);

    // A failed reopen shows an error and sets must_end_at_once_, which compiled checks before it
    // starts anything more.
    if (!prefs_.open()) {
        ports_.show_box("Fehler", kPreferencesError, BoxKind::Error);
        must_end_at_once_ = true;
    }
}

void Ide::record_window(int64_t state, int x, int y, int width, int height) {
    settings_.number(Pref::MainM) = state;
    // Position and size are recorded only for a normal window, so a minimized or maximized window
    // keeps the last normal geometry.
    if (state != kStateNormal) return;
    settings_.number(Pref::MainX) = x;
    settings_.number(Pref::MainY) = y;
    settings_.number(Pref::MainW) = width;
    settings_.number(Pref::MainH) = height;
}

void Ide::quit() {
    // The settings are written into the open preferences document before it is closed.
    write_settings(prefs_.document(), settings_);
    prefs_.close();
}

SettingsValues Ide::settings_values() const {
    SettingsValues values;
    values.debugger_path = settings_.debugger_path;
    values.compiler_path = settings_.compiler_path;
    // The index order of debugger_windows and compiler_options follows kDebuggerWindowPrefs and
    // kOptionPrefs.
    for (size_t i = 0; i < kDebuggerWindowPrefs.size(); ++i)
        values.debugger_windows[i] = settings_.flag(kDebuggerWindowPrefs[i]);
    for (size_t i = 0; i < kOptionPrefs.size(); ++i)
        values.compiler_options[i] = settings_.flag(kOptionPrefs[i]);
    values.call_on_start = settings_.flag(Pref::CallOnStart);
    values.call_on_end = settings_.flag(Pref::CallOnEnd);
    return values;
}

void Ide::apply_settings(const SettingsValues& values) {
    settings_.debugger_path = values.debugger_path;
    settings_.compiler_path = values.compiler_path;
    for (size_t i = 0; i < kDebuggerWindowPrefs.size(); ++i) {
        settings_.number(kDebuggerWindowPrefs[i]) = values.debugger_windows[i] ? 1 : 0;
        // The menu check marks follow the new debugger window values at once.
        ports_.show_check_mark(debugger_window_item(static_cast<int>(i)),
                               values.debugger_windows[i]);
    }
    for (size_t i = 0; i < kOptionPrefs.size(); ++i)
        settings_.number(kOptionPrefs[i]) = values.compiler_options[i] ? 1 : 0;
    settings_.number(Pref::CallOnStart) = values.call_on_start ? 1 : 0;
    settings_.number(Pref::CallOnEnd) = values.call_on_end ? 1 : 0;
}

}  // namespace quillon
