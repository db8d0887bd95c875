// The input stub: its texts, its flow with a recording toolkit and the real library loader,
// and the built program under Xvfb with and without the library folder.
#include "apps/helmsdeck/input_stub.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/scratch_folder.h"
#include "tests/support/started_child.h"
#include "tools/x_session/x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Folder of the build output; the tests take both the helmsdeck program and the placeholder
// Fennick.dll from here.
const std::string kBin = VANTREL_BIN_DIR;
// The stub window's title, which the program tests also use to find that window on the X display.
constexpr const char* kTitle = "Helmsdeck v0.0.1";

// A fresh current folder for one test, optionally with "Vantrel Emulator/Fennick.dll".
class StubFolder {
  public:
    // create_directory leaves an existing folder alone, but copy_file with default options fails
    // if the library is already there, so call this once per StubFolder.
    void add_library(const fs::path& from) {
        fs::create_directory(path() / "Vantrel Emulator");
        fs::copy_file(from, library());
    }
    // Puts arbitrary text where the library is expected, so the loader finds a file that it cannot
    // load.
    void add_file(const std::string& content) {
        fs::create_directory(path() / "Vantrel Emulator");
        test_support::write_file(library(), content);
    }
    // The path that the missing-library text names, relative to this folder.
    fs::path library() const { return path() / "Vantrel Emulator" / "Fennick.dll"; }
    // The tests point FENNICK_TRACE here and expect the placeholder library to leave
    // "loaded\nunloaded\n" in it.
    fs::path trace() const { return path() / "trace.txt"; }
    std::string read_trace() const { return test_support::read_file(trace()); }
    const fs::path& path() const { return folder_.path(); }

  private:
    // Each StubFolder owns its own scratch folder, so no test sees another test's library or
    // trace.
    test_support::ScratchFolder folder_{"helmsdeck_test"};
};

TEST(InputStubTexts, DownloadHostIsASettingWithADefault) {
    struct Case {
        const char* setting;
        std::string host;
    };
    for (const Case& c :
         {Case{nullptr, helmsdeck::kDefaultDownloadHost}, Case{"", helmsdeck::kDefaultDownloadHost},
          Case{"http://mirror.test", "http://mirror.test"},
          Case{"http://mirror.test//", "http://mirror.test"}}) {
        // Streaming a null char pointer into the failure message is avoided by printing "null"
        // instead, which still tells the cases apart.
        EXPECT_EQ(helmsdeck::download_host(c.setting), c.host) << (c.setting ? c.setting : "null");
    }
    EXPECT_EQ(helmsdeck::library_address("http://h"),
              "http://h/german/downloads/Librarys/Vantrel/Emulator/Fennick.dll");
    EXPECT_EQ(helmsdeck::archive_address("http://h"),
              "http://h/german/downloads/Librarys/Vantrel/Emulator/Based/Fennick Helmsdeck.zip");
}

// The text is compared byte for byte. The literal is split right after \xF6 because a following
// "ff" would otherwise be read as more hex digits of the same escape.
TEST(InputStubTexts, MissingLibraryTextNamesBothAddressesAndTheFolder) {
    const std::string text = helmsdeck::missing_library_text("http://h");
    EXPECT_EQ(text,
              "Konnte nicht die von dem Programm ben\xF6tigte Fennick-Library \xF6"
              "ffnen bitte laden "
              "sie die datei von 'http://h/german/downloads/Librarys/Vantrel/Emulator/Fennick.dll' "
              "herunter oder suchen sie die Datei 'Fennick.dll' auf ihrem Computer und schieben "
              "sie sie ins Programm-Unterverzeichnis 'Vantrel Emulator' wenn der Ordner nicht "
              "existiert erstellen sie ihn per Hand. Wenn sie dies getahn haben Starten sie Das "
              "Programm neu, wenn der Fehler weiterhin auftritt oder wenn die Library "
              "'Fennick.dll' schon im Unterordner 'Vantrel Emulator' ist laden sie das Programm "
              "erneut von 'http://h/german/downloads/Librarys/Vantrel/Emulator/Based/Fennick "
              "Helmsdeck.zip' herunter und vergewissern sie sich das sie mit einem Computer mit "
              "Windows bis Version 7 arbeiten");
    // No line breaks, so the message box must wrap the paragraph itself; the program test checks
    // this through the box width.
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one paragraph";
}

// An 800 by 40 window at y 640 whose single slider fills the upper 20 pixels and runs from 0 to
// 360, starting at 0.
TEST(InputStubTexts, WindowHasOneSliderOverTheUpperBand) {
    const auto& layout = helmsdeck::stub_window_spec();
    EXPECT_STREQ(layout.title, kTitle);
    EXPECT_EQ(layout.x, 0);
    EXPECT_EQ(layout.y, 640);
    EXPECT_EQ(layout.width, 800);
    EXPECT_EQ(layout.height, 40);
    ASSERT_EQ(layout.controls.size(), 1u);
    const auto& slider = layout.controls[0];
    EXPECT_EQ(slider.kind, platform::ControlKind::Slider);
    EXPECT_EQ(slider.x, 0);
    EXPECT_EQ(slider.y, 0);
    EXPECT_EQ(slider.width, 800);
    EXPECT_EQ(slider.height, 20);
    EXPECT_EQ(slider.minimum, 0);
    EXPECT_EQ(slider.maximum, 360);
    EXPECT_EQ(slider.initial, 0);
}

// The flow with the real loader in a folder of our own, and a toolkit that records.
class RecordingToolkit final : public platform::ToolWindowToolkit {
  public:
    // The referenced flag is true exactly while a Shown object lives, so window_open tells whether
    // the stub still holds its window.
    class Shown final : public platform::ShownToolWindow {
      public:
        explicit Shown(bool& open) : open_(open) { open_ = true; }
        ~Shown() override { open_ = false; }

      private:
        bool& open_;
    };
    bool available() override { return true; }
    // Records the caption and text joined by "|", whether the icon was Error, and whether the
    // window was open when the box came up.
    void message_box(std::string_view caption, std::string_view text,
                     platform::BoxIcon icon) override {
        boxes.push_back(std::string(caption) + "|" + std::string(text));
        error_icon = icon == platform::BoxIcon::Error;
        window_open_during_box = window_open;
    }
    // Does nothing, because these tests only follow the show path, which is the only place
    // shown_title is set.
    void run(const platform::ToolWindowLayout&, platform::ToolWindowHandler&) override {}
    std::unique_ptr<platform::ShownToolWindow> show(
        const platform::ToolWindowLayout& layout) override {
        shown_title = layout.title;
        return std::make_unique<Shown>(window_open);
    }

    std::vector<std::string> boxes;
    bool error_icon = false, window_open = false, window_open_during_box = false;
    std::string shown_title;
};

class InputStubFlow : public ::testing::Test {
  protected:
    // The stub gets the library path kLibraryPath, and the tests find the library only after
    // moving into the scratch folder. The trace variable must be set before the loader runs.
    void SetUp() override {
        old_ = fs::current_path();
        fs::current_path(folder.path());
        setenv("FENNICK_TRACE", folder.trace().c_str(), 1);
    }
    // Restores the old folder; without this, later tests would run inside this test's scratch
    // folder.
    void TearDown() override {
        unsetenv("FENNICK_TRACE");
        fs::current_path(old_);
    }

    StubFolder folder;
    RecordingToolkit toolkit;
    fs::path old_;
};

// With no library, exactly one error box appears while the window is open, the window is gone
// afterwards, and the result is still 0.
TEST_F(InputStubFlow, WithoutTheFolderTellsWhereToGetTheLibrary) {
    EXPECT_EQ(helmsdeck::run_input_stub(toolkit, "http://h", helmsdeck::kLibraryPath), 0);
    EXPECT_EQ(toolkit.shown_title, kTitle);
    ASSERT_EQ(toolkit.boxes.size(), 1u);
    EXPECT_EQ(toolkit.boxes[0], "Fehler|" + helmsdeck::missing_library_text("http://h"));
    EXPECT_TRUE(toolkit.error_icon);
    EXPECT_TRUE(toolkit.window_open_during_box);
    EXPECT_FALSE(toolkit.window_open);
}

// A file that cannot be loaded takes the same path as a missing one: one box and result 0.
TEST_F(InputStubFlow, AFileThatIsNoLibraryCountsAsMissing) {
    folder.add_file("not a library");
    EXPECT_EQ(helmsdeck::run_input_stub(toolkit, "http://h", helmsdeck::kLibraryPath), 0);
    EXPECT_EQ(toolkit.boxes.size(), 1u);
}

// The trace shows the placeholder was loaded and unloaded before run_input_stub returned, with no
// box.
TEST_F(InputStubFlow, WithThePlaceholderLoadsAndUnloadsIt) {
    folder.add_library(kBin + "/Fennick.dll");
    EXPECT_EQ(helmsdeck::run_input_stub(toolkit, "http://h", helmsdeck::kLibraryPath), 0);
    EXPECT_TRUE(toolkit.boxes.empty());
    EXPECT_EQ(folder.read_trace(), "loaded\nunloaded\n");
}

// The built program, as a user starts it.
class InputStubProgram : public ::testing::Test {
  protected:
    // These tests need an X display, for example Xvfb; without one, every test here fails at this
    // point.
    void SetUp() override { ASSERT_TRUE(x.connected()) << "no X display"; }

    x_session::XSession x;
    StubFolder folder;
};

TEST_F(InputStubProgram, WithoutTheFolderShowsTheErrorBoxAndEndsWithZero) {
    // The scratch folder is given to start_child, so the program looks for "Vantrel Emulator"
    // there, where nothing has been added.
    const auto stub = test_support::start_child({kBin + "/helmsdeck"}, folder.path().string());
    ASSERT_TRUE(stub);
    auto window = x.wait_for_window(kTitle);
    ASSERT_TRUE(window);
    const x_session::Rect r = x.geometry(window);
    EXPECT_EQ(r.width, 800);
    EXPECT_EQ(r.height, 40);
    EXPECT_LE(r.x, 1);  // FLTK keeps room for a 1-pixel frame
    EXPECT_EQ(r.y, 640);

    auto box = x.wait_for_window("Fehler");
    ASSERT_TRUE(box);
    // A bounded wait on the program's end: ending now would mean it did not wait for the box.
    EXPECT_FALSE(stub->wait_for_exit(300ms)) << "the program must wait for the box";
    EXPECT_FALSE(x.windows_titled(kTitle).empty()) << "the window stays while the box is open";
    const x_session::Rect b = x.geometry(box);
    // A box narrower than 1000 pixels shows the long paragraph was wrapped.
    EXPECT_LT(b.width, 1000) << "the paragraph is wrapped to fit the screen";
    // The click on the box comes before Return, which is then expected to close it; the program
    // should end with 0 within 5 seconds and its window should disappear.
    x.click(b.x + 5, b.y + 5);
    x.key("Return");
    EXPECT_EQ(stub->wait_for_exit(5s), 0);
    EXPECT_TRUE(x.wait_until_gone(kTitle));
}

TEST_F(InputStubProgram, WithThePlaceholderEndsWithZeroAndNoBox) {
    folder.add_library(kBin + "/Fennick.dll");
    // The variable is set only around the start so the child gets it, then removed so later tests
    // do not inherit it.
    setenv("FENNICK_TRACE", folder.trace().c_str(), 1);
    const auto stub = test_support::start_child({kBin + "/helmsdeck"}, folder.path().string());
    unsetenv("FENNICK_TRACE");
    ASSERT_TRUE(stub);
    EXPECT_EQ(stub->wait_for_exit(10s), 0);
    // No error box appeared, so the placeholder counted as a library.
    EXPECT_TRUE(x.windows_titled("Fehler").empty());
    EXPECT_EQ(folder.read_trace(), "loaded\nunloaded\n");
}

}  // namespace
