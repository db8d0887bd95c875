// Finding windows on the X server by their title, for the pixlane window tests.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace pixlane {

using namespace std::chrono_literals;

inline bool have_display() {
    return std::getenv("DISPLAY") != nullptr;
}

// The window's title as the window manager reads it (UTF-8 _NET_WM_NAME, else WM_NAME).
inline std::string window_title(Display* d, Window w) {
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Top-level windows (children of the root) with this title; empty when none is mapped.
inline Window find_window(Display* d, const std::string& title) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                window_title(d, children[i]) == title)
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

inline Window wait_for_window(Display* d, const std::string& title,
                              std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (Window w = find_window(d, title)) return w;
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

}  // namespace pixlane
