// The editor's window on a real X server (ctest runs under Xvfb): its title, size, place and
// menus, the display after a load, and the program itself started without parameters.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "editor_window.h"
#include "file_requester.h"
#include "picture_files.h"
#include "swr_format.h"
#include "test_pictures.h"

extern char** environ;

namespace pixlane {
namespace {

using namespace std::chrono_literals;

bool have_display() { return std::getenv("DISPLAY") != nullptr; }

// The window's title as the window manager reads it (UTF-8 _NET_WM_NAME, else WM_NAME).
std::string window_title(Display* d, Window w) {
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
Window find_window(Display* d, const std::string& title) {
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

Window wait_for_window(Display* d, const std::string& title, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (Window w = find_window(d, title)) return w;
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

// Runs FLTK until the window is mapped and everything drawn has reached the server.
void settle(EditorWindow& ew) {
    for (int i = 0; i < 50; ++i) {
        Fl::wait(0.02);
        if (ew.window().x_window()) {
            XWindowAttributes a;
            XGetWindowAttributes(fl_display, ew.window().x_window(), &a);
            if (a.map_state == IsViewable) break;
        }
    }
    for (int i = 0; i < 5; ++i) Fl::wait(0.02);
    Fl::flush();
    XSync(fl_display, False);
}

struct Recorded {
    std::vector<std::pair<std::string, std::string>> errors;
    std::vector<std::string> titles;
    std::optional<std::string> answer;
};

DialogHooks scripted(Recorded& r) {
    return {[&r](bool, const std::string& title, const std::string&) {
                r.titles.push_back(title);
                return r.answer;
            },
            [&r](const std::string& c, const std::string& t) { r.errors.push_back({c, t}); }};
}

TEST(EditorWindow, TitleSizePlaceAndMenus) {
    if (!have_display()) GTEST_SKIP() << "no X display";
    Recorded rec;
    EditorWindow ew(scripted(rec));
    ew.window().show();
    settle(ew);
    Display* d = fl_display;
    const Window w = ew.window().x_window();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(window_title(d, w), "Pixlane v1.00");

    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    EXPECT_EQ(a.width, 480);
    EXPECT_EQ(a.height, 25 + 140);  // menu bar above the 480 × 140 display
    int x, y;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    EXPECT_NEAR(x, (DisplayWidth(d, DefaultScreen(d)) - 480) / 2, 2);
    EXPECT_NEAR(y, (DisplayHeight(d, DefaultScreen(d)) - 165) / 2, 2);

    XSizeHints hints;
    long supplied;
    ASSERT_TRUE(XGetWMNormalHints(d, w, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    ASSERT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, hints.max_width);
    EXPECT_EQ(hints.min_height, hints.max_height);

    std::vector<std::string> expected;
    for (const char* menu : {"BMP-Bilder", "JPEG-Bilder", "SWR-Bilder", "RAW-Bilder",
                             "PBI-Bilder", "ASM-Bilder"})
        for (const char* item : {"Laden", "Speichern"})
            expected.push_back(std::string(menu) + "/" + item);
    EXPECT_EQ(ew.window().menu_paths(), expected);

    // Every item reaches the editor with its identifier: loads ask with their titles.
    for (const auto& entry : kFileKinds) EXPECT_TRUE(ew.window().choose(entry.menu, "Laden"));
    ASSERT_EQ(rec.titles.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(rec.titles[i], kFileKinds[i].load_title);
    EXPECT_FALSE(ew.window().choose("GIF-Bilder", "Laden"));
}

TEST(EditorWindow, DisplayShowsTheLoadedPictureFiveTimesEnlarged) {
    if (!have_display()) GTEST_SKIP() << "no X display";
    TempFolder folder;
    const std::string swr = folder.file("pic.swr");
    write_whole_file(swr, write_swr(checker_with_frame()));
    Recorded rec;
    rec.answer = swr;
    EditorWindow ew(scripted(rec));
    ew.window().show();
    settle(ew);
    ASSERT_TRUE(ew.window().choose("SWR-Bilder", "Laden"));
    settle(ew);

    XImage* img = XGetImage(fl_display, ew.window().x_window(), 0, 25, 480, 140, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    int wrong = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 480; ++x) {
            const unsigned long pixel = XGetPixel(img, x, y) & 0xFFFFFF;
            const bool black = checker_with_frame().at(x / 5, y / 5);
            if (pixel != (black ? 0x000000u : 0xFFFFFFu)) ++wrong;
        }
    if (const char* dump = std::getenv("PIXLANE_DUMP")) {
        FILE* f = std::fopen(dump, "wb");
        std::fprintf(f, "P6 480 140 255\n");
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 480; ++x) {
                const unsigned long p = XGetPixel(img, x, y);
                std::fputc((p >> 16) & 255, f);
                std::fputc((p >> 8) & 255, f);
                std::fputc(p & 255, f);
            }
        std::fclose(f);
    }
    XDestroyImage(img);
    EXPECT_EQ(wrong, 0);
}

TEST(EditorWindow, SaveWithoutPictureShowsAnErrorBox) {
    if (!have_display()) GTEST_SKIP() << "no X display";
    Recorded rec;
    EditorWindow ew(scripted(rec));
    ew.window().show();
    settle(ew);
    ASSERT_TRUE(ew.window().choose("BMP-Bilder", "Speichern"));
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].first, "Fehler");
    EXPECT_TRUE(rec.titles.empty());
}

TEST(FileRequester, PatternsInFltkSyntax) {
    const std::pair<const char*, const char*> cases[] = {
        {"Bitmap-Bilder|*.bmp", "Bitmap-Bilder (*.bmp)"},
        {"PureBasicInclude-Bilder|*.pbi;*.pb", "PureBasicInclude-Bilder (*.{pbi,pb})"},
        {"Raw-Bilder|*.*", "Raw-Bilder (*)"},
        {"Gr\xF6\xDF" "e|*.a", "Gr\xC3\xB6\xC3\x9F" "e (*.a)"},
    };
    for (const auto& [pattern, filter] : cases)
        EXPECT_EQ(platform::requester_filter(pattern), filter) << pattern;
}

// The program itself: started without parameters it opens its window; choosing a menu item
// with the mouse opens the requester with its title, and a save before any load the error box.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        if (!have_display()) GTEST_SKIP() << "no X display";
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        char* argv[] = {const_cast<char*>(PIXLANE_PROGRAM), nullptr};
        ASSERT_EQ(posix_spawn(&pid_, PIXLANE_PROGRAM, nullptr, nullptr, argv, environ), 0);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (display_) XCloseDisplay(display_);
    }
    void click(Window w, int x, int y) {
        const std::string cmd = "xdotool mousemove --window " + std::to_string(w) + " " +
                                std::to_string(x) + " " + std::to_string(y) + " click 1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Opens menu number `menu` (0..5) and chooses its first or second item.
    void choose(Window w, int menu, int item) {
        // The menu titles sit side by side from the left; find each by its text width is
        // fragile, so step through them with the keyboard instead: F10 is not FLTK's, but a
        // click on the first title opens it and the arrow keys walk on.
        click(w, 20, 12);
        std::this_thread::sleep_for(200ms);
        std::string keys;
        for (int i = 0; i < menu; ++i) keys += " Right";
        keys += " Down";
        if (item == 1) keys += " Down";
        keys += " Return";
        // The first Down enters the menu's first item in FLTK's menus.
        const std::string cmd = "xdotool key --delay 60" + keys;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    Display* display_ = nullptr;
    pid_t pid_ = 0;
};

TEST_F(ProgramTest, OpensItsWindowAndAnswersTheMenus) {
    const Window w = wait_for_window(display_, "Pixlane v1.00", 10s);
    ASSERT_NE(w, 0u) << "no window titled Pixlane v1.00";
    std::this_thread::sleep_for(500ms);  // mapped is not yet drawn and listening
    XWindowAttributes a;
    XGetWindowAttributes(display_, w, &a);
    EXPECT_EQ(a.width, 480);
    EXPECT_EQ(a.height, 165);

    choose(w, 3, 0);  // RAW-Bilder / Laden
    const Window requester = wait_for_window(display_, "RAW-Bild zum \xC3\xB6" "ffnen ausw\xC3\xA4hlen", 5s);
    EXPECT_NE(requester, 0u) << "no requester with the load title";
    if (requester) {
        // Cancelled: the requester goes, nothing else happens.
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
        for (int i = 0; i < 100 && find_window(display_, "RAW-Bild zum \xC3\xB6" "ffnen ausw\xC3\xA4hlen"); ++i)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(find_window(display_, "RAW-Bild zum \xC3\xB6" "ffnen ausw\xC3\xA4hlen"), 0u);
        EXPECT_EQ(find_window(display_, "Fehler"), 0u);
    }

    choose(w, 0, 1);  // BMP-Bilder / Speichern, before any load
    const Window box = wait_for_window(display_, "Fehler", 5s);
    EXPECT_NE(box, 0u) << "no error box";
}

}  // namespace
}  // namespace pixlane
