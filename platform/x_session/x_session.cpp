/*
 * Drives an X display from outside through one Xlib connection that is opened at construction and
 * closed at destruction. Every member passes display_ to Xlib unchecked, so connected() must be
 * true before any of them is used. Window lookups and pixel reads each install an error handler
 * that swallows X errors, sync, and then restore the previous handler, so a window that vanishes
 * mid-call gives 0 or an empty result. Keys and clicks go through XTEST, and each event is flushed
 * with XSync so it reaches the server before the caller sleeps or checks pixels. save_png builds
 * on pixels().
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>

#include <cstdio>
#include <thread>

namespace platform {

// The condition is tried before the first sleep, so a condition that already holds returns at
// once, and even a zero timeout gets one try. After that it runs roughly once per `every` until
// the steady clock passes the deadline, so changes to the wall clock do not affect it.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds every) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(every);
    }
}

// display_ stays nullptr when DISPLAY is unset or its server cannot be reached.
XSession::XSession() {
    display_ = XOpenDisplay(nullptr);
}

XSession::~XSession() {
    if (display_) XCloseDisplay(display_);
}

namespace {

// Prefers _NET_WM_NAME read as UTF8_STRING, up to 1024 32-bit units (4096 bytes). It falls back to
// WM_NAME through XFetchName when that property is absent or empty.
std::string window_title(Display* d, Window w) {
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &rest,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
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

// Returning 0 swallows every X error. It is installed only for the span of one call, and the XSync
// before the old handler comes back makes sure that call's errors arrive while it is in place.
int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

// Looks only at direct children of the root that are mapped and viewable, in the bottom-to-top
// stacking order XQueryTree gives. It returns the first whose title contains title_part, so an
// empty title_part matches the lowest viewable window.
Window XSession::find_window(const std::string& title_part) const {
    // Windows come and go while the console runs: a vanished one is not an error here.
    auto old = XSetErrorHandler(ignore_errors);
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(display_, root, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable)
                continue;
            if (window_title(display_, children[i]).find(title_part) != std::string::npos)
                found = children[i];
        }
        if (children) XFree(children);
    }
    // A child destroyed between the tree query and its attribute or title read raises an error.
    // The sync makes sure that error is delivered to ignore_errors and not to the restored
    // handler.
    XSync(display_, False);
    XSetErrorHandler(old);
    return found;
}

// Polls every 20 ms and returns 0 on timeout. The lambda assigns w as it tests, so the window seen
// on the successful check is the one returned.
Window XSession::wait_for_window(const std::string& title_part,
                                 std::chrono::milliseconds timeout) const {
    Window w = 0;
    wait_until([&] { return (w = find_window(title_part)) != 0; }, timeout,
               std::chrono::milliseconds(20));
    return w;
}

// Reads the whole window with one XGetImage and keeps the low 24 bits of each pixel value. width
// and height are left untouched when nothing can be read, so callers must test the vector and not
// the sizes.
std::vector<std::uint32_t> XSession::pixels(Window w, int& width, int& height) const {
    auto old = XSetErrorHandler(ignore_errors);
    std::vector<std::uint32_t> out;
    XWindowAttributes a{};
    if (XGetWindowAttributes(display_, w, &a)) {
        if (XImage* img = XGetImage(display_, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap)) {
            width = a.width;
            height = a.height;
            // Multiplying in size_t keeps the count from overflowing int; a 128×64 window gives
            // 8,192 entries.
            out.resize(static_cast<size_t>(width) * height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    out[static_cast<size_t>(y) * width + x] =
                        static_cast<std::uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF;
            XDestroyImage(img);
        }
    }
    XSync(display_, False);
    XSetErrorHandler(old);
    return out;
}

// A 1×1 XGetImage at (x, y); bits 16–23, 8–15 and 0–7 of the pixel value become red, green and
// blue. A point outside the window makes the read fail, and the result is then nullopt.
std::optional<Rgb> XSession::pixel(Window w, int x, int y) const {
    auto old = XSetErrorHandler(ignore_errors);
    std::optional<Rgb> out;
    if (XImage* img = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap)) {
        const unsigned long p = XGetPixel(img, 0, 0);
        out = Rgb{static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                  static_cast<int>(p & 255)};
        XDestroyImage(img);
    }
    XSync(display_, False);
    XSetErrorHandler(old);
    return out;
}

// The name is resolved with XStringToKeysym (for example "Left" or "Return") and mapped through
// the current keyboard mapping. An unknown name gives NoSymbol, for which XKeysymToKeycode answers
// 0.
void XSession::key_down(const std::string& keysym_name) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name.c_str()));
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XSync(display_, False);
}

void XSession::key_up(const std::string& keysym_name) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym_name.c_str()));
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
}

// Down and up are separately synced requests with the sleep between them, so the program sees the
// key held for about `hold`.
void XSession::press(const std::string& keysym_name, std::chrono::milliseconds hold) {
    key_down(keysym_name);
    std::this_thread::sleep_for(hold);
    key_up(keysym_name);
}

// Screen -1 means the current screen, so x and y are root coordinates, not window-relative ones.
// Button 1 is held for 50 ms between the press and the release.
void XSession::click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

// The pixels are read first, so a window that cannot be read returns false before any file is
// created.
bool XSession::save_png(Window w, const std::string& path) const {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> px = pixels(w, width, height);
    if (px.empty()) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // survives libpng's longjmp
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    // libpng reports an error by longjmp back here, with setjmp then returning nonzero. The block
    // is skipped, ok stays false, and the structures are still destroyed and the file closed
    // below, leaving whatever was written in place.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = px[static_cast<size_t>(y) * width + x];
                // Splits 0x00RRGGBB into the bytes of an 8-bit RGB row; 0x00FF8000 becomes FF 80
                // 00.
                row[3 * x] = static_cast<png_byte>(p >> 16);
                row[3 * x + 1] = static_cast<png_byte>(p >> 8);
                row[3 * x + 2] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    // Passing null for a struct that was never created lets one call cover every partial-creation
    // case.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose is checked as well, because buffered bytes are only written out there.
    return std::fclose(file) == 0 && ok;
}

// Sends the WM_DELETE_WINDOW protocol message straight to the window with an empty event mask,
// which delivers it to the client that created the window. What the client does with it is up to
// that client.
void XSession::close_window(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &ev);
    XSync(display_, False);
}

}  // namespace platform
