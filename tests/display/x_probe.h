// The tests' own connection to the X server: reads a window's pixels and geometry back, and
// does to a window what a user or a window manager would (resize, unmap, close request).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace display_test {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline std::string to_string(const Rgb& c) {
    return "RGB(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

// Polls until the condition holds or the time is up; true when it held.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A captured rectangle of a window.
class Capture {
  public:
    Capture(XImage* image, int width, int height) : image_(image), width_(width), height_(height) {}
    ~Capture() {
        if (image_) XDestroyImage(image_);
    }
    Capture(Capture&& other) noexcept
        : image_(other.image_), width_(other.width_), height_(other.height_) {
        other.image_ = nullptr;
    }
    bool valid() const { return image_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const {
        const unsigned long p = XGetPixel(image_, x, y);
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF)};
    }
    // Every pixel of the rectangle has the colour.
    bool all(int x, int y, int w, int h, Rgb colour) const {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (!(at(i, j) == colour)) return false;
        return true;
    }

  private:
    XImage* image_;
    int width_, height_;
};

class XProbe {
  public:
    XProbe() {
        // Xvfb turns a connection away now and then when clients come and go quickly.
        for (int attempt = 0; attempt < 20 && !dpy_ && std::getenv("DISPLAY"); ++attempt) {
            dpy_ = XOpenDisplay(nullptr);
            if (!dpy_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Queries on windows that are gone are expected here; they must not end the test.
        if (dpy_) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XProbe() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool connected() const { return dpy_ != nullptr; }
    Display* display() const { return dpy_; }

    // The window's whole inner area as the server has it now.
    Capture capture(Window w) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy_, w, &a) || a.map_state != IsViewable) return {nullptr, 0, 0};
        XImage* image = XGetImage(dpy_, w, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        return {image, a.width, a.height};
    }
    Rgb pixel(Window w, int x, int y) {
        XImage* image = XGetImage(dpy_, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return {-1, -1, -1};
        return Capture(image, 1, 1).at(0, 0);
    }
    // Waits until the window's content passes the check.
    bool shows(Window w, const std::function<bool(const Capture&)>& check,
               std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        return eventually(
            [&] {
                const Capture c = capture(w);
                return c.valid() && check(c);
            },
            limit);
    }

    bool exists(Window w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(dpy_, w, &a) != 0;
    }
    bool viewable(Window w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
    }
    std::pair<int, int> inner_size(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy_, w, &a);
        return {a.width, a.height};
    }
    std::pair<int, int> position(Window w) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
        return {x, y};
    }
    std::string property_text(Window w, const char* name) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, name, False), 0, 1024, False,
                               AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
            data) {
            text.assign(reinterpret_cast<char*>(data), items * static_cast<unsigned>(format) / 8);
            XFree(data);
        }
        return text;
    }
    std::vector<long> property_longs(Window w, const char* name) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, name, False), 0, 64, False,
                               AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
            data) {
            if (format == 32)
                values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
            XFree(data);
        }
        return values;
    }
    Atom atom(const char* name) { return XInternAtom(dpy_, name, False); }

    // As the user dragging the border would.
    void resize(Window w, int width, int height) {
        XResizeWindow(dpy_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(dpy_, False);
    }
    // What a window manager does when the user minimises and restores the window.
    void unmap(Window w) {
        XUnmapWindow(dpy_, w);
        XSync(dpy_, False);
    }
    void map(Window w) {
        XMapWindow(dpy_, w);
        XSync(dpy_, False);
    }
    // What a window manager sends when the user clicks the close box.
    void close_request(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = atom("WM_PROTOCOLS");
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, w, False, NoEventMask, &e);
        XSync(dpy_, False);
    }
    // Top-level windows on the screen.
    std::vector<Window> top_level_windows() {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        std::vector<Window> out;
        if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &count)) {
            out.assign(children, children + count);
            if (children) XFree(children);
        }
        return out;
    }

  private:
    Display* dpy_ = nullptr;
};

}  // namespace display_test
