/*
 * Wires the Editor to a platform PictureWindow. The window's menu comes from the file-kind table,
 * and its callback hands each chosen item id to the editor. The EditorPorts overrides send
 * requesters, error boxes and picture updates to platform calls. run_editor_window sets the icon,
 * shows the window and stays in its loop.
 */
#include "apps/pixlane/ui/editor_window.h"

#include "platform/window/file_requester.h"
#include "platform/window/message_box.h"
#include "platform/window/window_icon.h"

namespace pixlane {

std::vector<platform::MenuCommand> editor_menu() {
    std::vector<platform::MenuCommand> commands;
    // Each file kind gets one load item and one save item under its own menu, so the list holds
    // two commands per kind.
    for (size_t i = 0; i < kFileKinds.size(); ++i) {
        commands.push_back({kFileKinds[i].menu, kLoadItem, load_item_id(i)});
        commands.push_back({kFileKinds[i].menu, kSaveItem, save_item_id(i)});
    }
    return commands;
}

EditorWindow::EditorWindow()
    : editor_(*this),
      window_(kWindowTitle, kPictureWidth * kDisplayScale, kPictureHeight * kDisplayScale,
              editor_menu(), [this](int id) { editor_.run_item(id); }) {}

std::optional<std::string> EditorWindow::ask_open(const std::string& title,
                                                  const std::string& pattern) {
    return platform::ask_file(platform::RequesterKind::Open, title, "", pattern);
}

std::optional<std::string> EditorWindow::ask_save(const std::string& title,
                                                  const std::string& pattern) {
    return platform::ask_file(platform::RequesterKind::Save, title, "", pattern);
}

void EditorWindow::show_error(const std::string& caption, const std::string& text) {
    platform::message_box(caption, text, platform::BoxIcon::Error);
}

void EditorWindow::show_picture(const RgbImage& display) {
    window_.show_picture(display.width, display.height, display.rgb);
}

int run_editor_window() {
    platform::use_program_icon("pixlane");
    EditorWindow editor;
    editor.window().show();
    editor.window().run();
    return 0;
}

}  // namespace pixlane
