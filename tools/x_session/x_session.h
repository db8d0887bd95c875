// Driving programs on an X display from outside, as their user and a window manager would:
// finds windows by title, reads their geometry, properties and pixels back from the X server,
// clicks and types through XTEST, resizes, maps and closes windows, reads the clipboard and
// saves a window's picture as a PNG file. For the tests (under Xvfb, with no window manager),
// vantrel-send's board pictures, the console's demonstration and the screenshots; no program
// of the family uses it.
//
// Windows of other processes come and go while a session looks at them: the session ignores
// X errors while it lives (Xlib has one handler per process), so a query on a vanished window
// just comes back empty. Input waits a little after each click or tap so that the client has
// taken it; key_down/key_up do not wait (their callers time the hold).
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shared/picture/rgb_picture.h"

namespace x_session {

// A colour as its components, 0 to 255 each: what the tests compare and print.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A window's inner area: its top-left corner on the screen and its size.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// A window's inner area as the server had it when it was read is a plain RGB picture
// (shared/picture/rgb_picture.h), empty when it could not be read. These read it as colours.

// The pixel's colour.
Rgb colour_at(const picture::RgbPicture& shot, int x, int y);
// Every pixel of the area has the colour; false for an area that is not wholly on the picture.
bool all_of(const picture::RgbPicture& shot, Rect area, Rgb colour);

// How a title is matched: whole, or a part of it (a board window's title carries versions
// that the console's driver does not pin down).
enum class TitleMatch { Exact, Contains };

// Polls until the condition holds; false when it still does not after the timeout.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(20),
                std::chrono::milliseconds every = std::chrono::milliseconds(5));

class XSession {
  public:
    XSession();  // opens $DISPLAY; connected() tells whether that worked
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool connected() const { return display_ != nullptr; }
    Display* display() const { return display_; }
    Atom atom(const char* name) const;

    // --- Finding windows ---
    // The title (UTF-8 _NET_WM_NAME, else WM_NAME).
    std::string title(Window w) const;
    // Viewable windows anywhere below the root whose title matches `title`.
    std::vector<Window> windows_titled(const std::string& title,
                                       TitleMatch match = TitleMatch::Exact) const;
    // The first of them, or 0.
    Window find_window(const std::string& title, TitleMatch match = TitleMatch::Exact) const;
    // Waits until such a window is viewable and gives the client a moment to draw it; 0 when
    // none came in time.
    Window wait_for_window(const std::string& title,
                           std::chrono::milliseconds timeout = std::chrono::seconds(20),
                           TitleMatch match = TitleMatch::Exact) const;
    // Waits until no such window is viewable any more.
    bool wait_until_gone(const std::string& title,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20),
                         TitleMatch match = TitleMatch::Exact) const;
    // The root's children, mapped or not.
    std::vector<Window> top_level_windows() const;

    // --- Reading windows ---
    bool exists(Window w) const;
    bool viewable(Window w) const;
    Rect geometry(Window w) const;  // all zero when the window is gone
    // A property as bytes, or as 32-bit values; empty when it is not set.
    std::string property_text(Window w, const char* name) const;
    std::vector<long> property_longs(Window w, const char* name) const;
    // The inner area of a viewable window; empty when it cannot be read.
    picture::RgbPicture capture(Window w) const;
    std::optional<Rgb> pixel(Window w, int x, int y) const;
    // Waits until the window's content passes the check.
    bool shows(Window w, const std::function<bool(const picture::RgbPicture&)>& check,
               std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Saves the window's picture as an RGB PNG file; false when it cannot be read or written.
    bool save_png(Window w, const std::string& path) const;

    // --- Input through XTEST, at screen coordinates; each waits a little for the client ---
    void click(int x, int y);
    // Taps keys given by keysym names, held together: "Return", "ctrl+a", "shift+Tab".
    void key(const std::string& keysym_names);
    // Holds one key (keysym name) down, and lets it go.
    void key_down(const std::string& keysym_name);
    void key_up(const std::string& keysym_name);
    // Types any characters (xdotool maps those the keyboard lacks).
    void type(const std::string& utf8);

    // --- What a window manager does ---
    void resize(Window w, int width, int height);  // the user dragging the border
    void unmap(Window w);                          // minimising
    void map(Window w);                            // restoring
    void close_request(Window w);                  // the close box: WM_DELETE_WINDOW

    // --- Clipboard and text entries ---
    // The CLIPBOARD selection as UTF-8; "" when nobody owns it. Drops ownership afterwards,
    // so that the next read sees only a fresh copy.
    std::string take_clipboard();
    // Reads a text entry: click into it, select all, copy, read the clipboard.
    std::string read_entry(int x, int y);
    // Replaces a text entry's text.
    void fill_entry(int x, int y, const std::string& utf8);

  private:
    void settle() const;
    Display* display_ = nullptr;
    XErrorHandler previous_handler_ = nullptr;
};

}  // namespace x_session
