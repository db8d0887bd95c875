#include "tools/x_session/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/picture_codecs/png_file.h"

extern char** environ;

namespace x_session {

using namespace std::chrono_literals;

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds every) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(every);
    }
}

namespace {

constexpr std::uint32_t kColourBits = 0xFFFFFF;  // a server pixel's bits above are no colour

Rgb components(unsigned long pixel) {
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

picture::RgbPicture read_image(Display* d, Window w, int width, int height) {
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return {};
    picture::RgbPicture shot;
    shot.create(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            shot.at(x, y) = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & kColourBits;
    XDestroyImage(image);
    return shot;
}

}  // namespace

Rgb colour_at(const picture::RgbPicture& shot, int x, int y) {
    return components(shot.at(x, y));
}

bool all_of(const picture::RgbPicture& shot, Rect area, Rgb colour) {
    if (area.x < 0 || area.y < 0 || area.x + area.width > shot.width ||
        area.y + area.height > shot.height)
        return false;
    for (int j = area.y; j < area.y + area.height; ++j)
        for (int i = area.x; i < area.x + area.width; ++i)
            if (!(colour_at(shot, i, j) == colour)) return false;
    return true;
}

XSession::XSession() {
    // Xvfb turns a connection away now and then when clients come and go quickly.
    for (int attempt = 0; attempt < 20 && !display_ && std::getenv("DISPLAY"); ++attempt) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) std::this_thread::sleep_for(10ms);
    }
    if (display_) previous_handler_ = XSetErrorHandler(ignore_errors);
}

XSession::~XSession() {
    if (!display_) return;
    XCloseDisplay(display_);
    // Gives the process its handler back, unless someone (FLTK opening its display) has set
    // another one since.
    const XErrorHandler current = XSetErrorHandler(previous_handler_);
    if (current != ignore_errors) XSetErrorHandler(current);
}

Atom XSession::atom(const char* name) const {
    return XInternAtom(display_, name, False);
}

std::string XSession::title(Window w) const {
    const Atom utf8 = atom("UTF8_STRING");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display_, w, atom("_NET_WM_NAME"), 0, 4096, False, utf8, &type, &format,
                           &count, &rest, &data) == Success &&
        data && type == utf8)
        text.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    if (text.empty()) {
        XTextProperty name{};
        if (XGetWMName(display_, w, &name) && name.value) {
            text.assign(reinterpret_cast<char*>(name.value), name.nitems);
            XFree(name.value);
        }
    }
    return text;
}

std::vector<Window> XSession::windows_titled(const std::string& wanted, TitleMatch match) const {
    auto matches = [&](const std::string& t) {
        return match == TitleMatch::Exact ? t == wanted : t.find(wanted) != std::string::npos;
    };
    std::vector<Window> found;
    std::function<void(Window)> walk = [&](Window w) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display_, w, &root, &parent, &children, &n)) return;
        for (unsigned i = 0; i < n; ++i) {
            if (!viewable(children[i])) continue;  // nor are its children
            if (matches(title(children[i]))) found.push_back(children[i]);
            walk(children[i]);
        }
        if (children) XFree(children);
    };
    walk(DefaultRootWindow(display_));
    XSync(display_, False);
    return found;
}

Window XSession::find_window(const std::string& wanted, TitleMatch match) const {
    const auto found = windows_titled(wanted, match);
    return found.empty() ? 0 : found.front();
}

Window XSession::wait_for_window(const std::string& wanted, std::chrono::milliseconds timeout,
                                 TitleMatch match) const {
    Window w = 0;
    if (!wait_until([&] { return (w = find_window(wanted, match)) != 0; }, timeout, 20ms)) return 0;
    std::this_thread::sleep_for(100ms);  // let the client draw it
    return w;
}

bool XSession::wait_until_gone(const std::string& wanted, std::chrono::milliseconds timeout,
                               TitleMatch match) const {
    return wait_until([&] { return windows_titled(wanted, match).empty(); }, timeout, 20ms);
}

std::vector<Window> XSession::top_level_windows() const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        out.assign(children, children + count);
        if (children) XFree(children);
    }
    return out;
}

bool XSession::exists(Window w) const {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, w, &a) != 0;
}

bool XSession::viewable(Window w) const {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
}

Rect XSession::geometry(Window w) const {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, w, &a)) return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::string XSession::property_text(Window w, const char* name) const {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display_, w, atom(name), 0, 1024, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success &&
        data)
        text.assign(reinterpret_cast<char*>(data), items * static_cast<unsigned>(format) / 8);
    if (data) XFree(data);
    return text;
}

std::vector<long> XSession::property_longs(Window w, const char* name) const {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display_, w, atom(name), 0, 64, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
    if (data) XFree(data);
    return values;
}

picture::RgbPicture XSession::capture(Window w) const {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable) return {};
    // The server reads only what lies on the screen: a window that reaches past its edge (a
    // board placed at the right edge with its frame) is read as far as it is seen.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, w, a.root, 0, 0, &x, &y, &child);
    XWindowAttributes root{};
    XGetWindowAttributes(display_, a.root, &root);
    const int width = std::min(a.width, root.width - x),
              height = std::min(a.height, root.height - y);
    if (x < 0 || y < 0 || width <= 0 || height <= 0)
        return read_image(display_, w, a.width, a.height);
    return read_image(display_, w, width, height);
}

std::optional<Rgb> XSession::pixel(Window w, int x, int y) const {
    XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return components(p);
}

bool XSession::shows(Window w, const std::function<bool(const picture::RgbPicture&)>& check,
                     std::chrono::milliseconds timeout) const {
    return wait_until(
        [&] {
            const picture::RgbPicture c = capture(w);
            return !c.empty() && check(c);
        },
        timeout, 2ms);
}

bool XSession::save_png(Window w, const std::string& path) const {
    const picture::RgbPicture shot = capture(w);
    return !shot.empty() && platform::write_png(path, shot.width, shot.height, shot.pixels.data());
}

void XSession::settle() const {
    XSync(display_, False);
    std::this_thread::sleep_for(150ms);
}

void XSession::click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(30ms);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    settle();
}

namespace {

KeyCode key_code(Display* d, const std::string& keysym_name) {
    const KeySym sym = XStringToKeysym(keysym_name.c_str());
    if (sym == NoSymbol) throw std::runtime_error("unknown key " + keysym_name);
    return XKeysymToKeycode(d, sym);
}

}  // namespace

void XSession::key(const std::string& keysym_names) {
    std::vector<KeyCode> codes;
    std::stringstream parts(keysym_names);
    for (std::string part; std::getline(parts, part, '+');) {
        if (part == "ctrl") part = "Control_L";
        if (part == "shift") part = "Shift_L";
        codes.push_back(key_code(display_, part));
    }
    for (KeyCode c : codes) XTestFakeKeyEvent(display_, c, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    settle();
}

// Holding keys is timed by the caller (the console's LED tells when a key was taken): no
// settling here.
void XSession::key_down(const std::string& keysym_name) {
    XTestFakeKeyEvent(display_, key_code(display_, keysym_name), True, CurrentTime);
    XSync(display_, False);
}

void XSession::key_up(const std::string& keysym_name) {
    XTestFakeKeyEvent(display_, key_code(display_, keysym_name), False, CurrentTime);
    XSync(display_, False);
}

void XSession::type(const std::string& utf8) {
    XSync(display_, False);
    // Started directly, not through a shell, so the text is never taken as a command.
    const char* argv[] = {"xdotool", "type", "--delay", "20", "--", utf8.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0)
        throw std::runtime_error("cannot start xdotool");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("xdotool type failed");
    settle();
}

void XSession::resize(Window w, int width, int height) {
    XResizeWindow(display_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

void XSession::unmap(Window w) {
    XUnmapWindow(display_, w);
    XSync(display_, False);
}

void XSession::map(Window w) {
    XMapWindow(display_, w);
    XSync(display_, False);
}

void XSession::close_request(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, w, False, NoEventMask, &e);
    XSync(display_, False);
}

std::string XSession::take_clipboard() {
    const Atom clipboard = atom("CLIPBOARD");
    const Atom property = atom("VANTREL_CLIPBOARD");
    std::string text;
    if (XGetSelectionOwner(display_, clipboard) == None) return text;

    const Window requestor =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display_, clipboard, atom("UTF8_STRING"), property, requestor, CurrentTime);
    XFlush(display_);
    XEvent e{};
    const bool answered = wait_until(
        [&] { return XCheckTypedWindowEvent(display_, requestor, SelectionNotify, &e) != 0; }, 3s,
        10ms);
    if (answered && e.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, requestor, property, 0, 1 << 16, True, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data)
            text.assign(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
    }
    XDestroyWindow(display_, requestor);
    XSetSelectionOwner(display_, clipboard, None, CurrentTime);
    XSync(display_, False);
    return text;
}

std::string XSession::read_entry(int x, int y) {
    take_clipboard();
    click(x, y);
    key("ctrl+a");
    key("ctrl+c");
    return take_clipboard();
}

void XSession::fill_entry(int x, int y, const std::string& utf8) {
    click(x, y);
    key("ctrl+a");
    key("BackSpace");
    if (!utf8.empty()) type(utf8);
}

}  // namespace x_session
