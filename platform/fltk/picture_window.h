// A program's main window made of a menu bar and one picture display below it: centred on
// the screen, not resizable, with a close box and a minimize button. Closing it ends run().
// Texts are Windows-1252. Use it on the thread that uses FLTK.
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
    PictureWindow(const std::string& title, int picture_width, int picture_height,
                  const std::vector<MenuCommand>& commands, std::function<void(int id)> on_command);
    ~PictureWindow();
    PictureWindow(const PictureWindow&) = delete;
    PictureWindow& operator=(const PictureWindow&) = delete;

    // Shows the window centred on the screen.
    void show();

    // Replaces the displayed picture (red, green, blue per pixel, rows from the top), drawn at
    // the display's top left. The display is empty until the first call.
    void show_picture(int width, int height, const std::vector<uint8_t>& rgb);

    // Runs the event loop until the window is closed.
    void run();

    // Runs a menu item as if the user had chosen it; false when there is no such item.
    bool choose(const std::string& menu, const std::string& item);

    // The menu bar's items in order as "Menu/Item" (UTF-8), for tests and checks.
    std::vector<std::string> menu_paths() const;

    // The X window of the shown window (0 before show), for tests that look at the screen.
    unsigned long x_window() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
