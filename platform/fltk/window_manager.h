// What a program asks of the window manager about its own FLTK top-level windows, beyond what
// FLTK offers: the parts of the frame, an exact place, the maximized and the minimized state,
// and the native id that tests find a window by. On X11 through the Motif hints and the
// extended window manager hints (EWMH). Without a window manager nobody answers the requests:
// window_manager_running() tells, and a program then does the job itself (resizes, unmaps).
// Every call is for the thread that runs FLTK and wants the window shown.
#pragma once

#include <cstdint>

class Fl_Window;

namespace platform {

// The parts of a frame beyond its border and title bar, and beyond moving, which every frame
// keeps. Window managers that honour the hints leave out what is not asked for.
struct FrameParts {
    bool close_box = false;
    bool sizing = false;  // a sizing border, and resizing
    bool minimize_box = false;
    bool system_menu = false;
};

void set_frame_parts(const Fl_Window& window, const FrameParts& parts);

// Puts the window's top-left corner exactly at (x, y) on the screen. FLTK's own placing may
// move a bordered window by a pixel to keep it on the screen.
void place_window(const Fl_Window& window, int x, int y);

// The window's native id (the X11 window id); 0 while it is not shown.
std::uint64_t native_window_id(const Fl_Window& window);

// Whether a window manager runs on the display (one that announces itself as EWMH asks).
bool window_manager_running();

// Whether the window manager shows the window maximized, in both directions.
bool wm_maximized(const Fl_Window& window);
// Asks the window manager to maximize the window, or to give it back its normal size; the
// request goes out at once.
void request_wm_maximized(const Fl_Window& window, bool on);

// Whether the window is off the screen: minimized, or unmapped by set_window_mapped. False
// when the window system cannot tell.
bool window_off_screen(const Fl_Window& window);
// Takes the window off the screen or puts it back without asking the window manager: what
// stands for minimizing when none runs.
void set_window_mapped(const Fl_Window& window, bool mapped);

// Sends the requests made so far to the window system now, not at FLTK's next wait.
void flush_window_requests();

}  // namespace platform
