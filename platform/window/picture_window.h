// A program's main window made of a menu bar and one picture display below it: centred on
// the screen (on Windows on its work area, the task bar left out), not resizable, with a close
// box and a minimize button. Closing it ends run(). Texts are Windows-1252. Use it on the thread
// that uses the window system (FLTK's thread on Linux; on Windows the thread that made it, whose
// messages run() serves).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct MenuCommand {
    std::string menu;  // menus appear in the order of their first command
    std::string item;
    int id;
};

class PictureWindow {
  public:
    // The display is picture_width × picture_height pixels, below the menu bar.
    PictureWindow(const std::string& title, int picture_width, int picture_height,
                  const std::vector<MenuCommand>& commands, std::function<void(int id)> on_command);
    ~PictureWindow();
    PictureWindow(const PictureWindow&) = delete;
    PictureWindow& operator=(const PictureWindow&) = delete;

    // Shows the window centred on the screen.
    void show();

    // Replaces the displayed picture (red, green, blue per pixel, rows from the top), drawn at
    // the display's top left, one pixel for each pixel. The display is empty until the first
    // call.
    void show_picture(int width, int height, const std::vector<uint8_t>& rgb);

    // Runs the event loop until the window is closed.
    void run();

    // Runs a menu item as if the user had chosen it; false when there is no such item.
    bool choose(const std::string& menu, const std::string& item);

    // The menu bar's items in order as "Menu/Item" (UTF-8), for tests and checks.
    std::vector<std::string> menu_paths() const;

    // The window system's id of the shown window (the X window on Linux, the HWND on Windows),
    // 0 before show, for tests that look at the screen.
    std::uintptr_t native_window() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
