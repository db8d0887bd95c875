// The IDE's main window (window 0) in FLTK: menu bar with pictures, flat tool bar, the plain
// text editor, the two-field status bar; and the settings window it opens. It shows what the
// IDE's logic asks for and hands menu items and tool bar buttons to it.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "apps/quillon/ide.h"
#include "apps/quillon/ide_ports.h"
#include "apps/quillon/menu_table.h"
#include "apps/quillon/ui/picture_set.h"
#include "apps/quillon/ui/settings_window.h"

namespace quillon {

class StatusField;
struct MenuLabel;

class IdeWindow : public IdePorts {
  public:
    IdeWindow();
    ~IdeWindow() override;

    // Builds window, menu bar, tool bar, status bar and editor at the stored geometry (not
    // shown yet); commands go to `ide`.
    void build(Ide& ide, const IdeSettings& settings);
    // Shows the main window in the stored state.
    void show(int64_t state);
    // After every event: the left status field; settings windows closed meanwhile are freed.
    void after_event();
    void update_caret_status();
    // The geometry for the bookkeeping: position, client width, client height with the menu.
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

    // Lets the compiler's answer pipe wake the next wait once: the watch ends when it fires,
    // so a message box's own loop does not spin on answers that wait for the next pass.
    void arm_answer_watch();

    // What the tests look at.
    Fl_Double_Window* main_window() const { return window_.get(); }
    Fl_Menu_Bar* menu_bar() const { return menu_bar_; }
    const Fl_Menu_Item* menu_item(Item item) const;
    Fl_Image* menu_picture(Item item) const;
    // nullptr for an item without a button.
    Fl_Button* tool_button(Item button) const;
    bool tool_pressed(Item button) const;
    std::string left_status() const;
    std::string right_status() const;
    Fl_Text_Editor* editor() const { return editor_; }
    SettingsWindow* settings_window() const { return settings_.get(); }
    const PictureSet& pictures() const { return pictures_; }
    static constexpr int kToolBarHeight = 28;
    static constexpr int kStatusBarHeight = 22;
    static constexpr int kMenuBarHeight = 25;

  private:
    void build_menu();
    void build_tool_bar();
    bool iconic() const;
    bool maximized() const;
    void maximize(bool on);
    void close_settings();
    void disarm_answer_watch();

    PictureSet pictures_;
    Ide* ide_ = nullptr;
    std::unique_ptr<Fl_Double_Window> window_;
    Fl_Menu_Bar* menu_bar_ = nullptr;
    std::vector<Fl_Menu_Item> menu_items_;
    std::vector<std::unique_ptr<MenuLabel>> menu_labels_;
    std::array<int, kItemCount> menu_index_{};  // index in menu_items_ of item n
    std::array<Fl_Button*, kItemCount> buttons_{};
    std::vector<std::string> tips_;
    std::array<bool, kItemCount> pressed_{};
    StatusField* left_status_ = nullptr;
    StatusField* right_status_ = nullptr;
    Fl_Text_Editor* editor_ = nullptr;
    Fl_Text_Buffer* buffer_ = nullptr;
    std::string title_;
    std::unique_ptr<SettingsWindow> settings_;
    std::vector<std::unique_ptr<SettingsWindow>> closed_settings_;
    // Without a window manager the IDE maximizes and minimizes by itself.
    int answer_descriptor_ = -1;
    bool answer_watch_armed_ = false;
    bool own_maximized_ = false;
    bool own_minimized_ = false;
    int normal_x_ = 0, normal_y_ = 0, normal_w_ = 0, normal_h_ = 0;
};

}  // namespace quillon
