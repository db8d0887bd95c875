// What a Windows test needs to look at a board module from the host's side: the module loaded
// by name as a host loads it, its display window found through `window`, the window's pixels
// read back through GDI, and the pictures the board core makes for the same commands, which
// are the pixels the Linux build shows.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modules/api/module_binding.h"
#include "modules/frame/board_device.h"
#include "modules/frame/board_picture.h"

namespace windows_test {

// Polls until the condition holds or the time is up; answers the last result.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(5));

// A board module loaded by file name, its display started and ready. Stopped before it is
// unloaded, as hosts do: a display left running keeps the module loaded.
class LoadedBoard {
  public:
    explicit LoadedBoard(const char* name);
    ~LoadedBoard() { call(m.stop); }
    LoadedBoard(const LoadedBoard&) = delete;
    LoadedBoard& operator=(const LoadedBoard&) = delete;
    template <class Fn, class... Args>
    std::string call(Fn fn, Args... args) {
        return vantrel::ModuleBinding::call(fn, args...);
    }
    std::string send(const std::string& line) { return call(m.setcommand, line.c_str()); }
    // start(x, y), then waits as a host would until the board answers "yes" to ready.
    bool start(int x, int y);
    HWND window();

    vantrel::ModuleBinding m;
};

// The window's inner area, as 0x00RRGGBB pixels.
picture::RgbPicture capture_inner(HWND window);

// The picture a board core shows at the given inner size after the given commands, made with
// the frame and board of the module itself, on a headless display.
picture::RgbPicture expected_picture(vantrel::BoardDevice& board,
                                     const std::vector<std::string>& commands, int width,
                                     int height);

// Waits until the window shows exactly the picture; on failure reports the first difference.
::testing::AssertionResult shows(HWND window, const picture::RgbPicture& expected,
                                 std::chrono::milliseconds limit = std::chrono::seconds(5));

// Waits until every pixel of the window is the one of either picture (a spot whose state the
// test cannot know, such as a blinking cursor, is in one of them, and everything else is the
// same in both); on failure reports the first pixel that is neither.
::testing::AssertionResult shows_either(HWND window, const picture::RgbPicture& one,
                                        const picture::RgbPicture& other,
                                        std::chrono::milliseconds limit = std::chrono::seconds(5));

// The window's caption as Windows keeps it, read without asking the window's thread.
std::wstring title_of(HWND window);
// Top-level windows of this process whose caption contains the text.
int windows_titled(const std::wstring& part);
// A top-level window of any process with exactly this caption, waited for; null when none
// came in the time.
HWND wait_for_window(const std::wstring& title,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));
// A visible top-level window of the given process whose caption contains the text, waited for;
// null when none came in the time.
HWND wait_for_window_of(DWORD process, const std::wstring& title_part,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));
// A message box's text, as the box shows it (the system's box keeps it in its static control).
std::wstring box_text(HWND box);
// The thread that serves the window (its display thread), opened to wait for its end; null
// when the window is gone. The caller closes it.
HANDLE window_thread(HWND window);
// Whether a thread has ended.
bool ended(HANDLE thread);
// The outer size that gives the window the inner size.
SIZE outer_size_for(HWND window, int inner_width, int inner_height);

}  // namespace windows_test
