/*
 * Implements XDriver on one Xlib connection opened from $DISPLAY, whose error handler ignores
 * every X error. Windows are found by walking the whole tree from the root and keeping viewable
 * ones whose title matches exactly. Input is faked through XTEST, and typing through the xdotool
 * command; each input call ends in settle() so the client has time to react. Clipboard reads go
 * through a throwaway requestor window and then drop the selection's ownership, and read_entry and
 * fill_entry are built from click, key, type and that read.
 */
#include "x_driver.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace xdriver {
namespace {

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME when that property is missing
// or has another type; at most 4096 32-bit units are asked for.
std::string title_of(Display* d, Window w) {
    Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, net_wm_name, 0, 4096, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == utf8) {
        // UTF8_STRING data comes in 8-bit items, so count is the length in bytes.
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    if (data) XFree(data);
    XTextProperty text{};
    if (XGetWMName(d, w, &text) && text.value) {
        title.assign(reinterpret_cast<char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return title;
}

// Depth first, each child visited before its own children; a window that vanished makes XQueryTree
// fail, which just ends that branch.
void walk(Display* d, Window w, const std::function<void(Window)>& visit) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) {
        visit(children[i]);
        walk(d, children[i], visit);
    }
    if (children) XFree(children);
}

// Returning instead of exiting lets the driver carry on after a request about a window that has
// gone away.
int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

XDriver::XDriver() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) throw std::runtime_error("no X display");
    // Windows of other processes come and go while we look at them.
    XSetErrorHandler(ignore_errors);
}

XDriver::~XDriver() {
    if (display_) XCloseDisplay(display_);
}

std::vector<Window> XDriver::windows_titled(const std::string& title) {
    std::vector<Window> found;
    walk(display_, DefaultRootWindow(display_), [&](Window w) {
        XWindowAttributes a;
        // Unmapped windows, and windows whose attributes can no longer be read, are skipped.
        if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable) return;
        if (title_of(display_, w) == title) found.push_back(w);
    });
    return found;
}

std::optional<Window> XDriver::wait_for_window(const std::string& title,
                                               std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // A do-while, so one search is made even with a zero timeout.
    do {
        auto found = windows_titled(title);
        if (!found.empty()) {
            std::this_thread::sleep_for(100ms);  // let the client draw it
            return found.front();
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

bool XDriver::wait_until_gone(const std::string& title, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        if (windows_titled(title).empty()) return true;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

Rect XDriver::geometry(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, w, &a);
    int x = 0, y = 0;
    Window child;
    // The window's origin in root coordinates; under Xvfb with no window manager a top-level
    // window is not reparented, so this is its place on the screen.
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::vector<std::uint32_t> XDriver::pixels(Window w) {
    const Rect r = geometry(w);
    std::vector<std::uint32_t> out;
    // A failed read answers an empty vector; the mask keeps the low 24 bits, the red, green and
    // blue of a 24-bit TrueColor pixel.
    XImage* image = XGetImage(display_, w, 0, 0, r.width, r.height, AllPlanes, ZPixmap);
    if (!image) return out;
    out.reserve(static_cast<size_t>(r.width) * r.height);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
}

void XDriver::settle() {
    // XSync sends every queued request and waits until the server has handled them; the sleep is
    // for the client's own redraw.
    XSync(display_, False);
    std::this_thread::sleep_for(150ms);
}

void XDriver::click(int x, int y) {
    // Screen -1 is the current screen; the pointer is moved and synced first so the client sees it
    // over (x, y) before the press.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(30ms);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    settle();
}

void XDriver::key(const std::string& keysym_names) {
    std::vector<KeyCode> codes;
    std::stringstream parts(keysym_names);
    // "ctrl+a" splits into "ctrl" and "a", which become Control_L and a; all keys are pressed in
    // order and released in reverse, so modifiers stay held around the later keys.
    for (std::string part; std::getline(parts, part, '+');) {
        if (part == "ctrl") part = "Control_L";
        if (part == "shift") part = "Shift_L";
        const KeySym sym = XStringToKeysym(part.c_str());
        if (sym == NoSymbol) throw std::runtime_error("unknown key " + part);
        codes.push_back(XKeysymToKeycode(display_, sym));
    }
    for (KeyCode c : codes) XTestFakeKeyEvent(display_, c, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    settle();
}

void XDriver::type(const std::string& utf8) {
    XSync(display_, False);
    std::string quoted = "'";
    // The text is wrapped in single quotes for the shell, each quote becoming '\'' so it passes
    // literally: it's gives 'it'\''s'. A nonzero exit status throws.
    for (char c : utf8) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string command = "xdotool type --delay 20 -- " + quoted;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("xdotool type failed");
    settle();
}

// The client decides what to do with the request; nothing here checks that the window actually
// closed.
void XDriver::close(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &e);
    settle();
}

std::string XDriver::take_clipboard() {
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    const Atom property = XInternAtom(display_, "XDRIVER_CLIPBOARD", False);
    std::string text;
    if (XGetSelectionOwner(display_, clipboard) == None) return text;

    // A selection is delivered into a property of a window, so an unmapped 1 × 1 window is made to
    // receive it.
    Window requestor =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display_, clipboard, utf8, property, requestor, CurrentTime);
    XFlush(display_);
    const auto end = std::chrono::steady_clock::now() + 3s;
    XEvent e;
    bool answered = false;
    // Polls for up to three seconds for the owner's SelectionNotify; a property of None in it
    // means the owner refused the conversion.
    while (!answered && std::chrono::steady_clock::now() < end) {
        if (XCheckTypedWindowEvent(display_, requestor, SelectionNotify, &e)) {
            answered = true;
        } else {
            std::this_thread::sleep_for(10ms);
        }
    }
    if (answered && e.xselection.property != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // Deleting the property on read leaves the requestor clean before it is destroyed; up to
        // 65536 32-bit units are read.
        if (XGetWindowProperty(display_, requestor, property, 0, 1 << 16, True, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data) {
            text.assign(reinterpret_cast<char*>(data), count);
        }
        if (data) XFree(data);
    }
    XDestroyWindow(display_, requestor);
    // Clears the ownership whoever holds it, so the owner is told it lost the selection and the
    // next read answers "" unless something was copied again.
    XSetSelectionOwner(display_, clipboard, None, CurrentTime);
    XSync(display_, False);
    return text;
}

std::string XDriver::read_entry(int x, int y) {
    // Emptying the clipboard first means a copy that puts nothing there reads as "" rather than as
    // older text.
    take_clipboard();
    click(x, y);
    key("ctrl+a");
    key("ctrl+c");
    return take_clipboard();
}

void XDriver::fill_entry(int x, int y, const std::string& utf8) {
    click(x, y);
    key("ctrl+a");
    // Select all and BackSpace empty the entry; empty text skips xdotool altogether.
    key("BackSpace");
    if (!utf8.empty()) type(utf8);
}

}  // namespace xdriver
