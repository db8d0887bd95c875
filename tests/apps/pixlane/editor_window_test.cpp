// The editor's window on a real X server (ctest runs under Xvfb), driven in this process:
// its title, size, place and menus, and the display after a load.
#include <gtest/gtest.h>

#include <cstdio>

// After GoogleTest: Xlib defines macros (None, Bool) that clash with its names.
#include <FL/Fl.H>
#include <FL/x.H>

#include "apps/pixlane/picture_files.h"
#include "apps/pixlane/swr_format.h"
#include "apps/pixlane/ui/editor_window.h"
#include "tests/apps/pixlane/test_pictures.h"
#include "tools/x_session/x_session.h"

namespace pixlane {
namespace {

// Runs FLTK until the window is mapped and everything drawn has reached the server.
void settle(EditorWindow& ew) {
    for (int i = 0; i < 50; ++i) {
        Fl::wait(0.02);
        if (ew.window().native_window()) {
            XWindowAttributes a;
            XGetWindowAttributes(fl_display, ew.window().native_window(), &a);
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

// The editor's window with its requester and message box scripted.
class ScriptedEditorWindow : public EditorWindow {
  public:
    explicit ScriptedEditorWindow(Recorded& r) : r_(r) {}

  private:
    std::optional<std::string> ask_open(const std::string& title, const std::string&) override {
        r_.titles.push_back(title);
        return r_.answer;
    }
    std::optional<std::string> ask_save(const std::string& title, const std::string&) override {
        r_.titles.push_back(title);
        return r_.answer;
    }
    void show_error(const std::string& c, const std::string& t) override {
        r_.errors.push_back({c, t});
    }

    Recorded& r_;
};

// The editor's window shown on the X server, its dialogs scripted.
class EditorWindowShown : public testing::Test {
  protected:
    void SetUp() override {
        if (!x.connected()) GTEST_SKIP() << "no X display";
        ew.window().show();
        settle(ew);
    }
    x_session::XSession x;
    Recorded rec;
    ScriptedEditorWindow ew{rec};
};

TEST_F(EditorWindowShown, TitleSizePlaceAndMenus) {
    Display* d = x.display();
    const Window w = ew.window().native_window();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(x.title(w), "Pixlane v1.00");

    const x_session::Rect r = x.geometry(w);
    EXPECT_EQ(r.width, 480);
    EXPECT_EQ(r.height, 25 + 140);  // menu bar above the 480 × 140 display
    EXPECT_NEAR(r.x, (DisplayWidth(d, DefaultScreen(d)) - 480) / 2, 2);
    EXPECT_NEAR(r.y, (DisplayHeight(d, DefaultScreen(d)) - 165) / 2, 2);

    XSizeHints hints;
    long supplied;
    ASSERT_TRUE(XGetWMNormalHints(d, w, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    ASSERT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, hints.max_width);
    EXPECT_EQ(hints.min_height, hints.max_height);

    std::vector<std::string> expected;
    for (const char* menu :
         {"BMP-Bilder", "JPEG-Bilder", "SWR-Bilder", "RAW-Bilder", "PBI-Bilder", "ASM-Bilder"})
        for (const char* item : {"Laden", "Speichern"})
            expected.push_back(std::string(menu) + "/" + item);
    EXPECT_EQ(ew.window().menu_paths(), expected);

    // Every item reaches the editor with its identifier: loads ask with their titles.
    for (const auto& entry : kFileKinds) EXPECT_TRUE(ew.window().choose(entry.menu, "Laden"));
    ASSERT_EQ(rec.titles.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(rec.titles[i], kFileKinds[i].load_title);
    EXPECT_FALSE(ew.window().choose("GIF-Bilder", "Laden"));
}

TEST_F(EditorWindowShown, DisplayShowsTheLoadedPictureFiveTimesEnlarged) {
    TempFolder folder;
    const std::string swr = folder.file("pic.swr");
    write_whole_file(swr, write_swr(checker_with_frame()));
    rec.answer = swr;
    ASSERT_TRUE(ew.window().choose("SWR-Bilder", "Laden"));
    settle(ew);

    const picture::RgbPicture shot = x.capture(ew.window().native_window());
    ASSERT_FALSE(shot.empty());
    ASSERT_EQ(shot.height, 25 + 140);
    int wrong = 0;
    for (int row = 0; row < 140; ++row)
        for (int col = 0; col < 480; ++col) {
            const std::uint32_t pixel = shot.at(col, 25 + row);
            const bool black = checker_with_frame().at(col / 5, row / 5);
            if (pixel != (black ? 0x000000u : 0xFFFFFFu)) ++wrong;
        }
    if (const char* dump = std::getenv("PIXLANE_DUMP"))
        x.save_png(ew.window().native_window(), dump);
    EXPECT_EQ(wrong, 0);
}

TEST_F(EditorWindowShown, SaveWithoutPictureShowsAnErrorBox) {
    ASSERT_TRUE(ew.window().choose("BMP-Bilder", "Speichern"));
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].first, "Fehler");
    EXPECT_TRUE(rec.titles.empty());
}

}  // namespace
}  // namespace pixlane
