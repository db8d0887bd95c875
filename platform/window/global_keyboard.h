// A snapshot of the keys held down on the desktop's keyboard, and of the keys pressed since
// the last one: global, not tied to a window or to the focus. Keys are named by the symbol
// they carry in the active layout (X keysym names such as "a", "7", "space", "Return",
// "Left"), so the key that the layout labels Y is found as "y" whatever its position.
//
// On X the presses come from the server's raw key events (the X input extension, version 2),
// so a key tapped between two snapshots is not lost; a server without them gives held keys
// only. On Windows they come from the system's own record of the keys pressed since it was last
// asked (GetAsyncKeyState), and letters are found through the active layout (VkKeyScan).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class GlobalKeyboard {
  public:
    // X: opens a connection of its own to the X display ($DISPLAY). Throws std::runtime_error
    // when there is none. Windows: always succeeds.
    GlobalKeyboard();
    ~GlobalKeyboard();
    GlobalKeyboard(const GlobalKeyboard&) = delete;
    GlobalKeyboard& operator=(const GlobalKeyboard&) = delete;

    struct Reading {
        // Which of the named keys are down now, in the order given.
        std::vector<bool> held;
        // The named keys that went down since the last reading, as indexes into the names, in
        // the order they went down; a key pressed twice is there twice. A key that the server
        // repeats while it is held counts once.
        std::vector<int> pressed;
    };
    // A name that no key of the active layout carries is never down. Call from one thread at
    // a time.
    Reading read(const std::vector<std::string>& key_names);

    // The width of the screen in pixels (X: the X screen; Windows: the primary monitor).
    int screen_width() const;

    // Called, on whichever thread noticed it, when the X server goes away under any of the
    // process's connections. It must end the process; Xlib cannot go on after that. Windows has
    // no such loss and never calls it.
    static void on_display_lost(void (*last_words)());

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
