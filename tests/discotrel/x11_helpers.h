// X11 helpers for the player's window tests: find windows by title, click and type through
// XTEST, ask a window to close, read a board module's window back.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <string>
#include <vector>

namespace discotrel_test {

// Returning 0 swallows X errors, so a query on a window that disappeared mid-walk or mid-query
// does not end the test through Xlib's default handler.
inline int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}

// Prefers _NET_WM_NAME read as UTF8_STRING, up to 256 32-bit units, and falls back to WM_NAME
// through XFetchName when that is missing or empty.
inline std::string window_title(Display* d, Window w) {
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, net_name, 0, 256, False, utf8, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        // For 8-bit data `n` counts bytes, so the title is copied by length rather than read up to
        // a terminator.
        title.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// Every mapped window below the root whose title is `title`.
inline std::vector<Window> find_windows(Display* d, const std::string& title) {
    std::vector<Window> found;
    auto old = XSetErrorHandler(ignore_x_errors);
    std::function<void(Window)> walk = [&](Window w) {
        XWindowAttributes a;
        // The root itself is always walked; any other window that is unmapped or already gone is
        // skipped together with its whole subtree.
        if (w != DefaultRootWindow(d) &&
            (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable))
            return;
        if (window_title(d, w) == title) found.push_back(w);
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, w, &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n; ++i) walk(children[i]);
            if (children) XFree(children);
        }
    };
    walk(DefaultRootWindow(d));
    // The sync comes before the old handler is restored, so errors from the walk's requests still
    // reach the ignoring handler.
    XSync(d, False);
    XSetErrorHandler(old);
    return found;
}

inline void click_at(Display* d, int x, int y) {
    // Screen -1 means the current screen; button 1 is pressed and then released at that point.
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

inline void press_key(Display* d, KeySym key) {
    const KeyCode code = XKeysymToKeycode(d, key);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
}

// What the close box does: WM_DELETE_WINDOW to the window.
inline void ask_to_close(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, XSendEvent delivers the message to the client that created the
    // window, which is the application itself.
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
}

// The window's inner top-left corner on the screen and its inner size.
struct Geometry {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
};
inline bool window_geometry(Display* d, Window w, Geometry& g) {
    auto old = XSetErrorHandler(ignore_x_errors);
    XWindowAttributes a;
    bool ok = XGetWindowAttributes(d, w, &a) != 0;
    if (ok) {
        Window child;
        // Translating (0,0) into root coordinates gives the inner origin, inside the border and
        // any frame.
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child);
        g.width = unsigned(a.width);
        g.height = unsigned(a.height);
    }
    // The sync runs before the old handler is restored, so errors from these requests are still
    // ignored.
    XSync(d, False);
    XSetErrorHandler(old);
    return ok;
}

}  // namespace discotrel_test
