// The editor in its window: the menu bar built from the file-kind table, the display
// picture, requesters and message boxes. The requester and message box can be replaced, so a
// test can drive the real window without modal dialogs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "apps/pixlane/editor.h"
#include "platform/fltk/picture_window.h"

namespace pixlane {

struct DialogHooks {
    // (is_save, title, pattern) → chosen name or nothing.
    std::function<std::optional<std::string>(bool, const std::string&, const std::string&)>
        ask_file;
    // (caption, text)
    std::function<void(const std::string&, const std::string&)> show_error;
};

// FLTK's file requester and the shared message box.
DialogHooks real_dialogs();

class EditorWindow : private EditorUi {
  public:
    explicit EditorWindow(DialogHooks dialogs = real_dialogs());

    platform::PictureWindow& window() { return window_; }
    Editor& editor() { return editor_; }

  private:
    std::optional<std::string> ask_open(const std::string& title,
                                        const std::string& pattern) override;
    std::optional<std::string> ask_save(const std::string& title,
                                        const std::string& pattern) override;
    void show_error(const std::string& caption, const std::string& text) override;
    void show_picture(const RgbImage& display) override;

    DialogHooks dialogs_;
    Editor editor_;
    platform::PictureWindow window_;
};

// The window's menu commands from the file-kind table.
std::vector<platform::MenuCommand> editor_menu();

}  // namespace pixlane
