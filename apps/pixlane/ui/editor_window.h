// The editor in its window: the menu bar built from the file-kind table, the display
// picture, requesters and message boxes. The window is the editor's ports; a test replaces
// its requester and message box (they are virtual), so it can drive the real window without
// modal dialogs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apps/pixlane/editor.h"
#include "apps/pixlane/editor_ports.h"
#include "platform/window/picture_window.h"

namespace pixlane {

class EditorWindow : private EditorPorts {
  public:
    EditorWindow();

    platform::PictureWindow& window() { return window_; }
    Editor& editor() { return editor_; }

  protected:
    // The platform's file requester and the shared message box.
    std::optional<std::string> ask_open(const std::string& title,
                                        const std::string& pattern) override;
    std::optional<std::string> ask_save(const std::string& title,
                                        const std::string& pattern) override;
    void show_error(const std::string& caption, const std::string& text) override;

  private:
    void show_picture(const RgbImage& display) override;

    Editor editor_;
    platform::PictureWindow window_;
};

// Opens the editor's window with the program's icon and runs it until it is closed; 0.
int run_editor_window();

// The window's menu commands from the file-kind table.
std::vector<platform::MenuCommand> editor_menu();

}  // namespace pixlane
