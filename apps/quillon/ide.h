// The IDE's logic behind its windows: the source file commands, the build commands and what
// follows a successful build, the toggles of the Debugger menu, the settings and the
// preferences file. The windows call `command` for a menu item or tool bar button and `poll`
// once after every window event.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "apps/quillon/compiler_link.h"
#include "apps/quillon/ide_ports.h"
#include "apps/quillon/ide_settings.h"
#include "apps/quillon/line_endings.h"
#include "apps/quillon/menu_table.h"
#include "apps/quillon/preferences_file.h"

namespace quillon {

// The values the settings window edits.
struct SettingsValues {
    std::string debugger_path;
    std::string compiler_path;
    // The debugger windows' items, kFirstDebuggerWindowItem onwards.
    std::array<bool, kDebuggerWindowCount> debugger_windows{};
    std::array<bool, 4> compiler_options{};  // INLINEASM, THREAD, ONERROR, XPSKIN
    bool call_on_start = false;
    bool call_on_end = false;
};

// The status text of the caret: "Zeile: " line "   Spalte: " column, for a selection from
// character index `start` to `end` of `text`.
std::string caret_status(const std::string& text, size_t start, size_t end);

// The option fields of the COMPILE line, each only when its setting is exactly 1.
std::vector<std::string> option_fields(const IdeSettings& settings);

class Ide : private CompilerLinkEvents {
  public:
    // `prefs` is open and `settings` were read from it.
    Ide(IdePorts& ports, PreferencesFile& prefs, IdeSettings settings,
        std::chrono::milliseconds compiler_timeout = std::chrono::seconds(10));

    // Shows the check marks and the pressed button from the settings (start-up).
    void show_toggles();
    // Starts the compiler (start-up).
    void start_compiler();

    // A menu item or tool bar button.
    void command(Item item);
    // Handles at most one compiler answer.
    void poll() { link_.poll(); }

    // Geometry bookkeeping after every event: the state always, the position and size only
    // when the window is in its normal state. `height` includes the menu bar.
    void record_window(int64_t state, int x, int y, int width, int height);

    // Quitting: set by Item::Quit or a close request.
    void request_quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }
    // Writes all preferences and closes the file.
    void quit();
    // The preferences file could not be reopened after a debugger run: end now, write nothing.
    bool must_end_at_once() const { return must_end_at_once_; }

    SettingsValues settings_values() const;
    void apply_settings(const SettingsValues& values);

    const IdeSettings& settings() const { return settings_; }
    const std::string& source_path() const { return source_path_; }
    const std::string& icon_path() const { return icon_path_; }
    bool check_mark(Item item) const;
    // The program path of a build: PB_CompilerOutput.exe in the source's folder.
    std::string program_path() const;
    CompilerLink& link() { return link_; }

  private:
    // CompilerLinkEvents
    void set_title(const std::string& title) override { ports_.set_title(title); }
    void set_compiler_status(const std::string& text) override { ports_.set_compiler_status(text); }
    void show_box(const std::string& caption, const std::string& text, BoxKind kind) override {
        ports_.show_box(caption, text, kind);
    }
    void compiled() override;
    void answers_from(platform::Waitable answers) override { ports_.watch_answers(answers); }

    void new_source();
    void open_source();
    void save_source();
    void save_source_as();
    void choose_icon();
    void write_source();
    // The editor's text with the source file's own line ending.
    std::string source_text();
    void derive_icon_path();
    void build(Item item);
    void send_request(Item item);
    std::string include_folder() const;
    void run_program();
    void run_debugger();
    void toggle(Pref pref, Item item);

    IdePorts& ports_;
    PreferencesFile& prefs_;
    IdeSettings settings_;
    CompilerLink link_;
    std::string source_path_;
    std::string icon_path_;
    LineEnding line_ending_ = LineEnding::CrLf;
    bool run_on_success_ = false;
    bool debug_on_success_ = false;
    bool execute_on_success_ = false;
    bool quit_requested_ = false;
    bool must_end_at_once_ = false;
};

// Fixed files of the IDE, below its drive root.
std::string editor_output_path();     // C:\PB_EditorOutput.pb
std::string debugger_options_path();  // C:\PB_DebuggerOutput.txt
std::string preferences_path();       // C:\PureBasic.ini

}  // namespace quillon
