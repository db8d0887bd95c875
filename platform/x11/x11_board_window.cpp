// The board window on an X display, with plain Xlib.
//
// The display thread opens two connections: its own, on which it creates the window, waits for
// events and puts pictures, and a second one that only the host's calls (position, move) use,
// so those go to the X server directly and never wait for the display thread, paused or busy.
// The inner size is kept from the window's ConfigureNotify events; the size only changes when
// the user resizes the window, and then the display thread is the one that must know it first.
#include "platform/x11/x11_board_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/x11/motif_hints.h"
#include "shared/text/cp1252.h"

// XESetError (a per-connection error hook) is declared for extension writers only, beside
// macros that clash with the standard library's names.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace platform {
namespace {

// Errors on our own connections are ours to handle: without this per-connection hook, Xlib's
// process-wide handler would report them and, by default, end the host. The hook runs on the
// thread that uses the connection, so a thread-local count tells that thread whether a request
// it checks with a round trip failed.
thread_local unsigned x_errors = 0;

int count_error(Display*, xError*, XExtCodes*, int* result) {
    ++x_errors;
    *result = 0;
    return 1;
}

Display* open_private_connection() {
    Display* dpy = nullptr;
    // A busy server may turn a connection away for a moment; one that is not there, at once.
    for (int attempt = 0; attempt < 10 && !dpy; ++attempt) {
        errno = 0;
        dpy = XOpenDisplay(nullptr);
        if (!dpy && errno != EAGAIN && errno != ECONNRESET) break;
        if (!dpy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!dpy) return nullptr;
    if (XExtCodes* codes = XAddExtension(dpy)) XESetError(dpy, codes->extension, count_error);
    return dpy;
}

// Windows-1252 to ISO 8859-1 for the old STRING properties: the two differ only in
// 0x80..0x9F, which Latin-1 leaves to control codes.
std::string cp1252_to_latin1(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0) c = '?';
    return out;
}

// How long opening waits for the window to be mapped before it goes on anyway (a window
// manager may hold it back).
constexpr auto kMapWait = std::chrono::seconds(2);

class X11BoardWindow final : public BoardWindow {
  public:
    X11BoardWindow(Display* dpy, Display* host, const WindowPlacement& placement);
    ~X11BoardWindow() override;

    std::uint64_t id() const override { return window_; }
    Point outer_position() override;
    Size inner_size() override {
        const std::uint64_t packed = size_.load(std::memory_order_acquire);
        return {static_cast<int>(packed >> 32), static_cast<int>(packed & 0xFFFFFFFF)};
    }
    void move_outer_to(int x, int y) override;
    void wake() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    }
    bool wait_event() override;
    void put_picture(const std::uint32_t* pixels, int width, int height) override;

    bool usable() const { return window_ != 0 && wake_fd_ >= 0; }

  private:
    void set_properties(const WindowPlacement& placement);
    void wait_until_mapped();
    bool handle(const XEvent& event);  // true when the picture must be shown again
    bool ensure_image(int width, int height);
    void create_image(int width, int height);
    void destroy_image();
    void fill_image(const std::uint32_t* pixels, int width, int height);
    void send_image();
    void store_size(int width, int height) {
        size_.store((static_cast<std::uint64_t>(width) << 32) | static_cast<std::uint32_t>(height),
                    std::memory_order_release);
    }
    Atom atom(const char* name) const { return XInternAtom(dpy_, name, False); }

    Display* const dpy_;   // display thread
    Display* const host_;  // host calls, under host_mutex_
    std::mutex host_mutex_;
    Window window_ = 0;
    Window root_ = 0;
    int wake_fd_ = -1;
    Atom frame_extents_ = None;
    Atom delete_window_ = None;
    std::atomic<std::uint64_t> size_{0};

    // Display thread only.
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    bool mapped_ = false;
    int known_width_ = 0, known_height_ = 0;
    bool try_shm_ = false;
    XImage* image_ = nullptr;  // the last picture put, kept for repainting after Expose
    XShmSegmentInfo shm_{};
    bool image_in_shm_ = false;
    int shown_width_ = 0, shown_height_ = 0;
};

X11BoardWindow::X11BoardWindow(Display* dpy, Display* host, const WindowPlacement& placement)
    : dpy_(dpy), host_(host) {
    const int screen = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screen);
    visual_ = DefaultVisual(dpy_, screen);
    depth_ = DefaultDepth(dpy_, screen);
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

    const int width = std::max(placement.inner_width, 1),
              height = std::max(placement.inner_height, 1);
    XSetWindowAttributes attributes{};
    // Outside the picture (the LED board in a larger window) the window shows black.
    attributes.background_pixel = BlackPixel(dpy_, screen);
    attributes.bit_gravity = NorthWestGravity;
    // Another window over the board must not lose its pixels: the server keeps them.
    attributes.backing_store = Always;
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    window_ =
        XCreateWindow(dpy_, root_, placement.x, placement.y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWBitGravity | CWBackingStore | CWEventMask, &attributes);
    known_width_ = width, known_height_ = height;
    store_size(width, height);
    gc_ = XCreateGC(dpy_, window_, 0, nullptr);
    frame_extents_ = atom("_NET_FRAME_EXTENTS");
    delete_window_ = atom("WM_DELETE_WINDOW");

    int major = 0, minor = 0;
    Bool pixmaps = False;
    int opcode = 0, event = 0, error = 0;
    // Asked of the server first: the library itself complains aloud when it is missing.
    try_shm_ = XQueryExtension(dpy_, "MIT-SHM", &opcode, &event, &error) &&
               XShmQueryVersion(dpy_, &major, &minor, &pixmaps);

    set_properties(placement);
    XMapWindow(dpy_, window_);
    // Where the window manager left it, the window goes to the asked position (outer corner).
    XMoveWindow(dpy_, window_, placement.x, placement.y);
    wait_until_mapped();
}

X11BoardWindow::~X11BoardWindow() {
    destroy_image();
    if (gc_) XFreeGC(dpy_, gc_);
    if (window_) XDestroyWindow(dpy_, window_);
    XSync(dpy_, False);
    XCloseDisplay(dpy_);
    XCloseDisplay(host_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

void X11BoardWindow::set_properties(const WindowPlacement& placement) {
    const std::string utf8 = text::cp1252_to_utf8(placement.title);
    const std::string latin1 = cp1252_to_latin1(placement.title);
    const Atom utf8_string = atom("UTF8_STRING");
    auto set_text = [&](const char* name, Atom type, const std::string& text) {
        XChangeProperty(dpy_, window_, atom(name), type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    };
    set_text("WM_NAME", XA_STRING, latin1);
    set_text("WM_ICON_NAME", XA_STRING, latin1);
    set_text("_NET_WM_NAME", utf8_string, utf8);
    set_text("_NET_WM_ICON_NAME", utf8_string, utf8);

    char res_name[] = "vantrel-board";
    char res_class[] = "Vantrel";
    XClassHint class_hint{res_name, res_class};
    XSetClassHint(dpy_, window_, &class_hint);

    // The asked position is the frame's outer corner (north-west gravity) and the user's own.
    XSizeHints size_hints{};
    size_hints.flags = USPosition | PPosition | PSize | PWinGravity | PMinSize;
    size_hints.x = placement.x, size_hints.y = placement.y;
    size_hints.width = placement.inner_width, size_hints.height = placement.inner_height;
    size_hints.min_width = 1, size_hints.min_height = 1;
    size_hints.win_gravity = NorthWestGravity;
    XSetWMNormalHints(dpy_, window_, &size_hints);

    XWMHints wm_hints{};
    wm_hints.flags = InputHint | StateHint;
    wm_hints.input = True;
    wm_hints.initial_state = NormalState;
    XSetWMHints(dpy_, window_, &wm_hints);

    // The close box only asks; the request is then ignored, so the window stays.
    Atom protocols[] = {delete_window_};
    XSetWMProtocols(dpy_, window_, protocols, 1);

    // A tool window: small caption, close and minimise, sizing border, no maximise.
    const Atom utility = atom("_NET_WM_WINDOW_TYPE_UTILITY");
    XChangeProperty(dpy_, window_, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&utility), 1);
    set_motif_hints(dpy_, window_,
                    kMotifFuncResize | kMotifFuncMove | kMotifFuncMinimize | kMotifFuncClose,
                    kMotifDecorBorder | kMotifDecorResize | kMotifDecorTitle | kMotifDecorMenu |
                        kMotifDecorMinimize);
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(dpy_, window_, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
}

void X11BoardWindow::wait_until_mapped() {
    const auto give_up = std::chrono::steady_clock::now() + kMapWait;
    XFlush(dpy_);
    while (!mapped_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        while (XPending(dpy_) > 0) {
            XEvent event;
            XNextEvent(dpy_, &event);
            handle(event);
        }
        if (mapped_) return;
        pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

bool X11BoardWindow::handle(const XEvent& event) {
    if (event.xany.window != window_) return false;
    switch (event.type) {
        case ConfigureNotify: {
            const int w = event.xconfigure.width, h = event.xconfigure.height;
            if (w == known_width_ && h == known_height_) return false;
            known_width_ = w, known_height_ = h;
            store_size(w, h);
            return true;
        }
        case MapNotify: {
            // Coming back from minimised shows the newest picture.
            const bool restored = !mapped_;
            mapped_ = true;
            return restored;
        }
        case UnmapNotify:
            mapped_ = false;
            return false;
        case Expose:
            if (event.xexpose.count == 0) send_image();
            return false;
        case ClientMessage:
            // WM_DELETE_WINDOW: the close box changes nothing. Everything else is ignored too.
            return false;
        default:
            return false;
    }
}

bool X11BoardWindow::wait_event() {
    bool show = false;
    for (;;) {
        while (XPending(dpy_) > 0) {
            XEvent event;
            XNextEvent(dpy_, &event);
            show = handle(event) || show;
        }
        if (show) return true;
        std::uint64_t count = 0;
        if (::read(wake_fd_, &count, sizeof count) == sizeof count) return false;
        pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        ::poll(fds, 2, -1);
    }
}

Point X11BoardWindow::outer_position() {
    std::lock_guard lock(host_mutex_);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(host_, window_, DefaultRootWindow(host_), 0, 0, &x, &y, &child);
    // A window manager's frame around the window: its extents left and top.
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(host_, window_, frame_extents_, 0, 4, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && items == 4) {
            const long* extents = reinterpret_cast<const long*>(data);
            x -= static_cast<int>(extents[0]);
            y -= static_cast<int>(extents[2]);
        }
        XFree(data);
    }
    return {x, y};
}

void X11BoardWindow::move_outer_to(int x, int y) {
    std::lock_guard lock(host_mutex_);
    XMoveWindow(host_, window_, x, y);
    XFlush(host_);
}

void X11BoardWindow::put_picture(const std::uint32_t* pixels, int width, int height) {
    if (width <= 0 || height <= 0 || !ensure_image(width, height)) return;
    fill_image(pixels, width, height);
    shown_width_ = width, shown_height_ = height;
    // While minimised the picture is only kept; it is sent when the window comes back.
    if (mapped_) send_image();
}

bool X11BoardWindow::ensure_image(int width, int height) {
    if (image_ && image_->width >= width && image_->height >= height) return true;
    // Grow only: a user dragging the border does not make a new image for every step back.
    const int w = std::max(width, image_ ? image_->width : 0);
    const int h = std::max(height, image_ ? image_->height : 0);
    destroy_image();
    create_image(w, h);
    return image_ != nullptr;
}

void X11BoardWindow::create_image(int width, int height) {
    if (try_shm_) {
        image_ =
            XShmCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (image_) {
            shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height,
                                IPC_CREAT | 0600);
            void* address =
                shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
            if (address != reinterpret_cast<void*>(-1)) {
                shm_.shmaddr = image_->data = static_cast<char*>(address);
                shm_.readOnly = False;
                // The server may not reach our memory (another host, another IPC namespace):
                // the attach then fails, and this window uses plain XPutImage from here on.
                const unsigned errors = x_errors;
                XShmAttach(dpy_, &shm_);
                XSync(dpy_, False);
                image_in_shm_ = x_errors == errors;
            }
            if (shm_.shmid >= 0) shmctl(shm_.shmid, IPC_RMID, nullptr);
            if (!image_in_shm_) {
                if (address != reinterpret_cast<void*>(-1)) shmdt(address);
                image_->data = nullptr;
                XDestroyImage(image_);
                image_ = nullptr;
                try_shm_ = false;
            }
        }
    }
    if (image_) return;
    image_ = XCreateImage(dpy_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image_) return;
    image_->data = static_cast<char*>(
        std::calloc(static_cast<size_t>(image_->bytes_per_line), static_cast<size_t>(height)));
    if (!image_->data) {
        XDestroyImage(image_);
        image_ = nullptr;
    }
}

void X11BoardWindow::destroy_image() {
    if (!image_) return;
    if (image_in_shm_) {
        XShmDetach(dpy_, &shm_);
        XSync(dpy_, False);  // the server lets go before the memory does
        shmdt(shm_.shmaddr);
        image_->data = nullptr;
        image_in_shm_ = false;
    }
    XDestroyImage(image_);  // frees the plain image's pixels
    image_ = nullptr;
}

void X11BoardWindow::fill_image(const std::uint32_t* pixels, int width, int height) {
    XImage& im = *image_;
    const bool native_order =
        (im.byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    if (im.bits_per_pixel == 32 && native_order && im.red_mask == 0xFF0000 &&
        im.green_mask == 0xFF00 && im.blue_mask == 0xFF) {
        for (int y = 0; y < height; ++y)
            std::memcpy(im.data + static_cast<size_t>(y) * im.bytes_per_line,
                        pixels + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
        return;
    }
    // Any other true-colour layout: each channel's top bits into its mask.
    auto channel = [](std::uint32_t value, unsigned long mask) -> unsigned long {
        if (!mask) return 0;
        const int shift = std::countr_zero(mask), bits = std::popcount(mask);
        const unsigned long v = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
        return (v << shift) & mask;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            XPutPixel(&im, x, y,
                      channel((p >> 16) & 0xFF, im.red_mask) |
                          channel((p >> 8) & 0xFF, im.green_mask) |
                          channel(p & 0xFF, im.blue_mask));
        }
}

void X11BoardWindow::send_image() {
    if (!image_ || shown_width_ <= 0) return;
    const auto w = static_cast<unsigned>(shown_width_), h = static_cast<unsigned>(shown_height_);
    if (image_in_shm_) {
        XShmPutImage(dpy_, window_, gc_, image_, 0, 0, 0, 0, w, h, False);
        // The next picture is written into the same memory: wait until the server has it.
        XSync(dpy_, False);
    } else {
        XPutImage(dpy_, window_, gc_, image_, 0, 0, 0, 0, w, h);
        XFlush(dpy_);
    }
}

}  // namespace

std::unique_ptr<BoardWindow> open_x11_window(const WindowPlacement& placement) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    XInitThreads();
    Display* dpy = open_private_connection();
    if (!dpy) return nullptr;
    Display* host = open_private_connection();
    if (!host) {
        XCloseDisplay(dpy);
        return nullptr;
    }
    auto window = std::make_unique<X11BoardWindow>(dpy, host, placement);
    if (!window->usable()) return nullptr;
    return window;
}

}  // namespace platform
