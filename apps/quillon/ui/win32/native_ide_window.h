// The IDE's main window on Windows with the system's own controls: the menu bar with its
// pictures and check marks, the flat tool bar with tool tips, a rich-edit control used for
// plain text as the editor, the two-part status bar; and the settings window it opens. It
// shows what the IDE's logic asks for and hands menu items and tool bar buttons to it, as the
// FLTK window does on Linux.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "apps/quillon/ide.h"
#include "apps/quillon/ide_ports.h"
#include "apps/quillon/menu_table.h"
#include "apps/quillon/ui/win32/menu_bitmaps.h"
#include "apps/quillon/ui/win32/native_settings_window.h"

namespace quillon {

// The command identifier of a menu item and its tool bar button.
inline constexpr int kCommandBase = 1000;
constexpr int command_id(Item item) {
    return kCommandBase + item_number(item);
}

class IdeWindow : public IdePorts {
  public:
    IdeWindow();
    ~IdeWindow() override;

    // Builds window, menu bar, tool bar, status bar and editor at the stored geometry (not
    // shown yet); commands go to `ide`.
    void build(Ide& ide, const IdeSettings& settings);
    // Shows the main window in the stored state.
    void show(int64_t state);
    // After every event: the left status part; settings windows closed meanwhile are freed.
    void after_event();
    void update_caret_status();
    // The geometry for the bookkeeping: the window's outer position, the client width, and the
    // client height with the menu bar.
    void geometry(int& x, int& y, int& w, int& h) const;
    // Closes every window.
    void close_all();

    // IdePorts
    std::string editor_text() override;
    void set_editor_text(const std::string& text) override;
    void set_title(const std::string& title) override;
    void set_compiler_status(const std::string& text) override;
    void show_box(const std::string& caption, const std::string& text, BoxKind kind) override;
    std::string open_requester(const std::string& title, const std::string& preset,
                               const std::string& pattern) override;
    std::string save_requester(const std::string& title, const std::string& preset,
                               const std::string& pattern) override;
    void show_check_mark(Item item, bool on) override;
    void show_pressed(Item button, bool on) override;
    int64_t window_state() override;
    void set_window_state(int64_t state) override;
    void open_settings() override;
    void watch_answers(platform::Waitable answers) override;

    // The wait takes the answers' event anew each time: nothing to arm.
    void arm_answer_watch() {}
    // The compiler's answers' event (manual reset, set while an answer waits); null when none.
    HANDLE answer_event() const { return answer_event_; }
    // Hands every message waiting in the thread's queue to its window (the settings window's
    // dialog keys first). False once a WM_QUIT was taken, which is put back for the caller.
    bool dispatch_messages();

    // What the tests look at.
    HWND main_window() const { return window_; }
    HMENU menu() const { return menu_; }
    HWND tool_bar() const { return tool_bar_; }
    HWND status_bar() const { return status_bar_; }
    HWND editor() const { return editor_; }
    const MenuBitmaps& pictures() const { return *pictures_; }
    bool tool_pressed(Item button) const;
    // The status bar's parts as they show (Windows-1252), the left part without the TAB that
    // centres it.
    std::string left_status() const;
    std::string right_status() const;
    SettingsWindow* settings_window() const { return settings_.get(); }
    static constexpr int kLeftStatusWidth = 230;
    static constexpr int kStatusParts = 2;

    LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  private:
    void build_menu();
    void build_tool_bar();
    void lay_out();
    // Serves the messages that showing the window brings until none come for a moment.
    void settle();
    void close_settings();
    // The height that the menu bar adds to the client area (one row).
    int menu_height() const;
    std::string status_text(int part) const;

    std::unique_ptr<MenuBitmaps> pictures_;
    Ide* ide_ = nullptr;
    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
    HWND tool_bar_ = nullptr;
    HWND status_bar_ = nullptr;
    HWND editor_ = nullptr;
    HFONT editor_font_ = nullptr;
    HMODULE rich_edit_library_ = nullptr;
    std::vector<std::wstring> tips_;  // by item number; the tool tips point into them
    std::unique_ptr<SettingsWindow> settings_;
    std::vector<std::unique_ptr<SettingsWindow>> closed_settings_;
    HANDLE answer_event_ = nullptr;
};

}  // namespace quillon
