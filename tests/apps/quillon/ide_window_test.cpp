// The IDE's windows under Xvfb: the main window at its stored geometry, the menu bar, the
// tool bar and the status bar, the settings window applying its values, window states kept
// across a quit. Clicks are real X events (XTEST); pixels are read back from the X server.
#include <FL/Fl.H>
#include <FL/filename.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "apps/quillon/drive_paths.h"
#include "apps/quillon/menu_table.h"
#include "apps/quillon/settings_controls.h"
#include "apps/quillon/ui/ide_program.h"
#include "apps/quillon/ui/menu_picture_files.h"
#include "platform/fltk/requester_filters.h"
#include "platform/picture_codecs/png_file.h"
#include "tests/apps/quillon/link_fixture.h"

// Last: Xlib defines names such as None and Status as macros.
#include <FL/x.H>

#include "tools/x_session/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillon::Item;
using quillon::Pref;
namespace sc = quillon::settings_control;
using quillon_test::ScratchFolder;
using test_support::read_file;

namespace {

class IdeWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!x_.connected()) GTEST_SKIP() << "needs an X display (ctest runs one)";
        drive_ = folder_.path() / "drive";
        fs::create_directories(drive_);
        setenv("QUILLON_DRIVE_C", drive_.c_str(), 1);
        compiler_ = folder_.program("pbcompiler.exe",
                                    "printf 'PureBasic\\t4.00\\tWindow Test "
                                    "Compiler\\nREADY\\nPROGRESS\\tZeile 7\\t70%%\\n'\n"
                                    "exec cat >/dev/null\n");
        write_prefs("");
    }
    void TearDown() override {
        if (program_) program_->window().close_all();
        program_.reset();
        Fl::wait(0.01);
    }
    void write_prefs(const std::string& purebasic_keys) {
        std::ofstream(drive_ / "PureBasic.ini", std::ios::binary)
            << "[PureBasic]\r\nPBCompiler = " << compiler_ << "\r\n"
            << purebasic_keys;
    }
    quillon::IdeProgram& start() {
        program_ = std::make_unique<quillon::IdeProgram>();
        EXPECT_TRUE(program_->start());
        pump();
        return *program_;
    }
    // Runs the loop for a while, as passes after events.
    void pump(std::chrono::milliseconds duration = 150ms) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            Fl::wait(0.01);
            if (program_) program_->after_event();
        }
    }
    // A real mouse click at the centre of a widget.
    void click(Fl_Widget* widget) {
        Fl_Window* top = widget->top_window();
        const int x = top->x() + widget->x() + widget->w() / 2;
        const int y = top->y() + widget->y() + widget->h() / 2;
        x_.click(x, y);
        pump();
    }
    // The colour of a pixel of the main window as the X server holds it.
    std::optional<x_session::Rgb> pixel(int x, int y) {
        return x_.pixel(fl_xid(program_->window().main_window()), x, y);
    }

    x_session::XSession x_;
    ScratchFolder folder_{"window"};
    fs::path drive_;
    std::string compiler_;
    std::unique_ptr<quillon::IdeProgram> program_;
};

}  // namespace

TEST_F(IdeWindowTest, FirstStartWindowMenuToolBarAndStatusBar) {
    quillon::IdeProgram& program = start();
    quillon::IdeWindow& window = program.window();
    Fl_Double_Window* main = window.main_window();
    ASSERT_TRUE(main->shown());
    EXPECT_EQ(main->x(), 100);
    EXPECT_EQ(main->y(), 100);
    EXPECT_EQ(main->w(), 640);
    EXPECT_EQ(main->h(), 320);
    EXPECT_STREQ(main->label(), "Window Test Compiler")
        << "the banner's field 3 replaced the title";
    EXPECT_EQ(window.window_state(), quillon::kStateNormal);

    // Menu bar: five menus, 39 items with their pictures, check marks and disabled items.
    std::vector<std::string> menus;
    for (const Fl_Menu_Item* m = window.menu_bar()->menu(); m && m->label(); m = m->next())
        menus.emplace_back(m->label());
    EXPECT_EQ(menus, (std::vector<std::string>{"&Datei", "&Bearbeiten", "&Compiler", "D&ebugger",
                                               "&Hilfe"}));
    for (const quillon::MenuEntry& entry : quillon::kMenuTable) {
        if (entry.item == Item::Separator) continue;
        const char* text = entry.text;
        const Fl_Menu_Item* item = window.menu_item(entry.item);
        ASSERT_NE(item, nullptr) << text;
        EXPECT_EQ(item->active() != 0, entry.enabled) << text;
        EXPECT_EQ(item->checkbox() != 0, entry.checkable) << text;
        if (entry.checkable) {
            EXPECT_FALSE(item->value()) << "unchecked at a first start: " << text;
        }
        Fl_Image* picture = window.menu_picture(entry.item);
        ASSERT_NE(picture, nullptr) << text;
        EXPECT_EQ(picture->w(), 16);
        EXPECT_EQ(picture->h(), 16);
    }
    // Picture 27 is picture 9; 19, 33 and 34 are grey.
    EXPECT_EQ(window.pictures().decoded(27).rgba, window.pictures().decoded(9).rgba);
    for (int grey : {19, 33, 34}) {
        const auto& rgba = window.pictures().decoded(grey).rgba;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            ASSERT_TRUE(rgba[i] == rgba[i + 1] && rgba[i + 1] == rgba[i + 2]) << "picture " << grey;
        }
    }

    // Tool bar: 19 buttons with tool tips, disabled ones inactive, nothing pressed.
    int buttons = 0;
    for (const quillon::ToolEntry& tool : quillon::kToolBar) {
        if (tool.button == Item::Separator) continue;
        ++buttons;
        Fl_Button* button = window.tool_button(tool.button);
        ASSERT_NE(button, nullptr) << tool.tip;
        EXPECT_NE(button->tooltip(), nullptr);
        EXPECT_EQ(button->active() != 0, tool.enabled) << tool.tip;
        EXPECT_FALSE(window.tool_pressed(tool.button));
    }
    EXPECT_EQ(buttons, 19);
    EXPECT_STREQ(window.tool_button(Item::OpenSource)->tooltip(),
                 "\xC3\x96"
                 "ffnen");

    // The floppy picture of the Save button reaches the screen: its blue body shows.
    Fl_Button* save = window.tool_button(Item::SaveSource);
    bool blue = false;
    for (int dy = 4; dy < 20 && !blue; ++dy) {
        const auto p = pixel(save->x() + 6, save->y() + dy);
        blue = p && p->b > 150 && p->r < 100;
    }
    EXPECT_TRUE(blue) << "the Save button shows its blue floppy disk";

    // Status bar and editor placement.
    EXPECT_EQ(window.left_status(), "Zeile: 1   Spalte: 1");
    EXPECT_EQ(window.right_status(), "Zeile 7\t70%")
        << "the compiler's PROGRESS line, one pass later";
    Fl_Text_Editor* editor = window.editor();
    EXPECT_EQ(editor->x(), 0);
    EXPECT_EQ(editor->y(), quillon::IdeWindow::kMenuBarHeight + quillon::IdeWindow::kToolBarHeight);
    EXPECT_EQ(editor->w(), 640);
    EXPECT_EQ(editor->y() + editor->h(), 320 - quillon::IdeWindow::kStatusBarHeight);

    window.editor()->buffer()->text(
        "abc\nd\xC3\xBC"
        "f\n");
    window.editor()->insert_position(7);  // after "dü" in bytes: line 2, column 3
    pump(30ms);
    EXPECT_EQ(window.left_status(), "Zeile: 2   Spalte: 3");
    EXPECT_EQ(program.ide().settings().number(Pref::MainW), 640);

    main->resize(main->x(), main->y(), 500, 400);
    pump();
    EXPECT_EQ(editor->w(), 500);
    EXPECT_EQ(editor->y() + editor->h(), 400 - quillon::IdeWindow::kStatusBarHeight);
    EXPECT_EQ(program.ide().settings().number(Pref::MainH), 400);
}

TEST_F(IdeWindowTest, RunDebuggerButtonFlipsBothToggleViewsByRealClicks) {
    quillon::IdeWindow& window = start().window();
    Fl_Button* button = window.tool_button(Item::RunDebugger);
    click(button);
    EXPECT_TRUE(window.tool_pressed(Item::RunDebugger));
    EXPECT_TRUE(window.menu_item(Item::RunDebugger)->value());
    click(button);
    EXPECT_FALSE(window.tool_pressed(Item::RunDebugger));
    EXPECT_FALSE(window.menu_item(Item::RunDebugger)->value());
}

TEST_F(IdeWindowTest, SettingsWindowAppliesItsValues) {
    quillon::IdeProgram& program = start();
    quillon::IdeWindow& window = program.window();
    program.ide().command(Item::Settings);
    pump();
    quillon::SettingsWindow* settings = window.settings_window();
    ASSERT_NE(settings, nullptr);
    Fl_Window* box = settings->window();
    EXPECT_STREQ(box->label(), "Einstellungen");
    EXPECT_EQ(box->w(), 400);
    EXPECT_EQ(box->h(), 310);
    EXPECT_EQ(box->x(), window.main_window()->x() + 100);
    EXPECT_EQ(box->y(), window.main_window()->y() + 100);
    EXPECT_STREQ(settings->control(sc::kApply)->label(),
                 "\xC3\x9C"
                 "bernehmen");
    EXPECT_STREQ(settings->path_field(sc::kCompilerPath)->value(), compiler_.c_str());
    EXPECT_TRUE(settings->check_box(sc::compiler_option_box(0))->value())
        << "INLINEASM defaults to 1";

    settings->path_field(sc::kDebuggerPath)->value("/opt/PBDebugger.exe");
    click(settings->check_box(sc::debugger_window_box(0)));
    click(settings->check_box(sc::compiler_option_box(0)));
    click(settings->check_box(sc::kCallOnStart));
    click(settings->control(sc::kApply));  // Übernehmen
    ASSERT_EQ(window.settings_window(), settings) << "Übernehmen keeps the window open";
    const quillon::IdeSettings& applied = program.ide().settings();
    EXPECT_EQ(applied.debugger_path, "/opt/PBDebugger.exe");
    EXPECT_TRUE(window.menu_item(Item::DebugOutputWindow)->value())
        << "the first debugger window's box is the Debug output window's check mark";
    EXPECT_EQ(applied.number(Pref::InlineAsm), 0);
    EXPECT_EQ(applied.number(Pref::CallOnStart), 1);

    click(settings->check_box(sc::debugger_window_box(1)));  // not applied: Abbrechen drops it
    click(settings->control(sc::kCancel));
    EXPECT_EQ(window.settings_window(), nullptr);
    EXPECT_FALSE(window.menu_item(Item::WatchlistWindow)->value());
    EXPECT_EQ(applied.debugger_path, "/opt/PBDebugger.exe") << "Abbrechen keeps what was applied";

    program.ide().command(Item::CompilerOptions);
    pump();
    settings = window.settings_window();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->check_box(sc::debugger_window_box(0))->value());
    EXPECT_FALSE(settings->check_box(sc::debugger_window_box(1))->value());
    click(settings->check_box(sc::compiler_option_box(1)));
    program.ide().command(Item::Settings);  // reopening drops the unapplied change
    pump();
    settings = window.settings_window();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->check_box(sc::compiler_option_box(1))->value());
    click(settings->check_box(sc::kCallOnEnd));
    click(settings->control(sc::kOk));  // OK: apply and close
    EXPECT_EQ(window.settings_window(), nullptr);
    EXPECT_EQ(program.ide().settings().number(Pref::CallOnEnd), 1);
}

TEST_F(IdeWindowTest, MaximizedQuitKeepsNormalGeometryAndReopensMaximized) {
    write_prefs("MainX = 50\r\nMainY = 60\r\nMainW = 500\r\nMainH = 300\r\n");
    quillon::IdeProgram& program = start();
    EXPECT_EQ(program.window().main_window()->x(), 50);
    program.window().set_window_state(quillon::kStateMaximized);
    pump();
    EXPECT_EQ(program.window().window_state(), quillon::kStateMaximized);
    EXPECT_GT(program.window().main_window()->w(), 500);
    program.ide().command(Item::Quit);
    pump();
    const std::string prefs = read_file(drive_ / "PureBasic.ini");
    EXPECT_NE(prefs.find(
                  "MainX = 50\r\nMainY = 60\r\nMainW = 500\r\nMainH = 300\r\nMainM = 16777216\r\n"),
              std::string::npos)
        << prefs;

    program_.reset();
    quillon::IdeProgram& again = start();
    EXPECT_EQ(again.window().window_state(), quillon::kStateMaximized);
    again.window().set_window_state(quillon::kStateNormal);
    pump();
    EXPECT_EQ(again.window().main_window()->w(), 500) << "restored to the stored size";
}

TEST_F(IdeWindowTest, MinimizedQuitReopensMinimized) {
    quillon::IdeProgram& program = start();
    program.window().set_window_state(quillon::kStateMinimized);
    pump();
    EXPECT_EQ(program.window().window_state(), quillon::kStateMinimized);
    program.ide().request_quit();
    pump();
    EXPECT_NE(read_file(drive_ / "PureBasic.ini").find("MainM = 536870912\r\n"), std::string::npos);
    program_.reset();
    quillon::IdeProgram& again = start();
    EXPECT_EQ(again.window().window_state(), quillon::kStateMinimized);
    again.window().set_window_state(quillon::kStateNormal);
    pump();
    EXPECT_EQ(again.window().window_state(), quillon::kStateNormal);
}

// The programs' patterns as FLTK's filters (the desktop's dialog filters through the same
// matcher): each filter's glob, and names it shows and hides.
TEST(FileRequesterFilter, PatternsMatchEitherCase) {
    using platform::RequesterFilter;
    const struct {
        const char* pattern;
        std::vector<RequesterFilter> filters;
        std::vector<const char*> shown, hidden;  // by the first filter
    } cases[] = {
        {"PureBasic-Quellcode|*.pb;*.pbi|Alle Datein|*.*",
         {{"PureBasic-Quellcode", "{*.[pP][bB],*.[pP][bB][iI]}"}, {"Alle Datein", "*"}},
         {"a.pb", "B.PB", "c.Pbi", "TEST.PBI"},
         {"a.pbx", "a.p", "pb"}},
        {"PureBasic-Symbol|*.ico;*.bmp|Alle Datein|*.*",
         {{"PureBasic-Symbol", "{*.[iI][cC][oO],*.[bB][mM][pP]}"}, {"Alle Datein", "*"}},
         {"x.ico", "LOGO.BMP"},
         {"x.png"}},
        {"Executable (*.exe)|*.exe|Alle Datein|*.*",
         {{"Executable (*.exe)", "*.[eE][xX][eE]"}, {"Alle Datein", "*"}},
         {"a.exe", "A.EXE"},
         {"a.exe.txt"}},
        {"PBDebugger.exe|PBDebugger.exe",
         {{"PBDebugger.exe", "[pP][bB][dD][eE][bB][uU][gG][gG][eE][rR].[eE][xX][eE]"}},
         {"PBDebugger.exe", "pbdebugger.exe"},
         {"pbcompiler.exe"}},
        {"Bitmap-Bilder|*.bmp",
         {{"Bitmap-Bilder", "*.[bB][mM][pP]"}},
         {"LOGO.BMP", "a.bmp"},
         {"a.jpg"}},
        {"Raw-Bilder|*.*", {{"Raw-Bilder", "*"}}, {"anything", "x.RAW"}, {}},
        {"Gr\xF6\xDF"
         "e|*.a",
         {{"Gr\xC3\xB6\xC3\x9F"
           "e",
           "*.[aA]"}},
         {"x.A"},
         {"x.b"}},
    };
    for (const auto& c : cases) {
        const std::vector<RequesterFilter> filters = platform::requester_filters(c.pattern);
        EXPECT_EQ(filters, c.filters) << c.pattern;
        if (filters.empty()) continue;
        for (const char* name : c.shown)
            EXPECT_TRUE(fl_filename_match(name, filters[0].glob.c_str()))
                << c.pattern << " " << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(fl_filename_match(name, filters[0].glob.c_str()))
                << c.pattern << " " << name;
    }
}

TEST(EmbeddedPictures, OnePerMenuItemInOrderAllDecodeAs16x16Rgba) {
    const auto files = quillon::menu_picture_files();
    ASSERT_EQ(files.size(), static_cast<size_t>(quillon::kPictureCount));
    for (size_t n = 0; n < files.size(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "picture_%02zu.png", n);
        EXPECT_EQ(files[n].name, name);
        const auto picture = platform::decode_png_rgba(files[n].bytes());
        ASSERT_TRUE(picture) << n;
        EXPECT_EQ(picture->width, 16);
        EXPECT_EQ(picture->height, 16);
        EXPECT_EQ(picture->rgba.size(), 16u * 16u * 4u);
        bool opaque = false;
        for (size_t i = 3; i < picture->rgba.size(); i += 4) {
            opaque |= picture->rgba[i] == 255;
        }
        EXPECT_TRUE(opaque) << "picture " << n << " draws something";
    }
}

TEST_F(IdeWindowTest, MenuLabelsCarryAccessKeysAndPicksReachTheIde) {
    quillon::IdeWindow& window = start().window();
    // FLTK reads the access key from the item's text, so the text is the table's, in UTF-8.
    EXPECT_STREQ(window.menu_item(Item::OpenSource)->label(),
                 "&\xC3\x96"
                 "ffnen ...");
    EXPECT_STREQ(window.menu_item(Item::WatchlistWindow)->label(), "Be&obachtungsliste");
    EXPECT_EQ(window.menu_item(Item::WatchlistWindow)->labeltype(),
              window.menu_item(Item::DebugOutputWindow)->labeltype());
    // Picking an item through the menu bar runs the item's command.
    window.menu_bar()->picked(window.menu_item(Item::WatchlistWindow));
    pump(30ms);
    EXPECT_TRUE(window.menu_item(Item::WatchlistWindow)->value());
    EXPECT_TRUE(program_->ide().check_mark(Item::WatchlistWindow));
    window.menu_bar()->picked(window.menu_item(Item::RunDebugger));
    pump(30ms);
    EXPECT_TRUE(window.tool_pressed(Item::RunDebugger))
        << "the Debugger item and its button show one toggle";
    EXPECT_EQ(window.editor()->buffer()->length(), 0);
}

TEST_F(IdeWindowTest, DebuggerRunMinimizesTheWindowAndRestoresIt) {
    compiler_ = folder_.program("pbcompiler.exe",
                                "printf 'PureBasic\\t4.00\\tDebug Window Test\\nREADY\\n'\n"
                                "while IFS= read -r line; do case \"$line\" in COMPILE*) printf "
                                "'SUCCESS\\n' ;; esac; done\n");
    const std::string debugger =
        folder_.program("PBDebugger.exe",
                        "if xdotool search --onlyvisible --name '^Debug Window Test$' >/dev/null; "
                        "then echo visible; "
                        "else echo hidden; fi > \"$QUILLON_DRIVE_C/seen.txt\"\n");
    write_prefs("PBDebugger = " + debugger + "\r\n");
    quillon::IdeProgram& program = start();
    ASSERT_STREQ(program.window().main_window()->label(), "Debug Window Test");
    program.ide().command(Item::BuildWithDebugger);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!fs::exists(drive_ / "seen.txt") && std::chrono::steady_clock::now() < end) pump(20ms);
    pump();
    EXPECT_EQ(read_file(drive_ / "seen.txt"), "hidden\n") << "minimized while the debugger runs";
    EXPECT_EQ(program.window().window_state(), quillon::kStateNormal) << "restored after it";
    EXPECT_TRUE(program.preferences().is_open());
}

// Wakes the loop now and then, once it has first fired.
static void keep_waking(void*) {
    Fl::repeat_timeout(0.05, keep_waking);
}

// After "Kompilieren und Starten" nobody touches the mouse or the keyboard: the compiler's
// answers alone wake the loop, one line per pass and in order, until the built program runs.
// Three lines come in one write, so two of them wait in the carry-over, not in the pipe.
TEST_F(IdeWindowTest, CompilerAnswersWakeTheLoopWithoutWindowEvents) {
    compiler_ =
        folder_.program("pbcompiler.exe",
                        "printf 'PureBasic\\t4.00\\tWake Test\\nREADY\\n'\n"
                        "while IFS= read -r line; do case \"$line\" in COMPILE*) sleep 0.3; "
                        "printf 'PROGRESS\\tZeile 1\\t10%%\\nPROGRESS\\tZeile "
                        "2\\t90%%\\nSUCCESS\\n' ;; esac; done\n");
    write_prefs("");
    const fs::path ran = drive_ / "ran.txt";
    test_support::write_file(drive_ / "PB_CompilerOutput.exe",
                             "#!/bin/sh\necho ran > \"" + ran.string() + "\"\n");
    fs::permissions(drive_ / "PB_CompilerOutput.exe", fs::perms::owner_all);
    quillon::IdeProgram& program = start();
    ASSERT_STREQ(program.window().main_window()->label(), "Wake Test");

    program.ide().command(Item::BuildAndRun);
    // Only if nothing else wakes the loop does this time-out end the wait; from then on it
    // keeps waking it, so that a failing run ends.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    Fl::add_timeout(10.0, keep_waking);
    const std::string done = "Kompilierung erfolgreich abgeschlossen ...";
    std::vector<std::string> passes;
    while (program.window().right_status() != done && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(program.wait_and_pass());
        passes.push_back(program.window().right_status());
    }
    Fl::remove_timeout(keep_waking);
    EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "the answers waited for an event";
    // The first wake may come before the lines are all there; after that, one line a pass.
    const auto first = std::find(passes.begin(), passes.end(), "Zeile 1\t10%");
    ASSERT_NE(first, passes.end());
    EXPECT_EQ(std::vector<std::string>(first, passes.end()),
              (std::vector<std::string>{"Zeile 1\t10%", "Zeile 2\t90%", done}));
    EXPECT_TRUE(x_session::wait_until([&] { return fs::exists(ran); }, 5s))
        << "the built program started";
}

// The settings window's close box (where a window manager shows one despite the hints)
// closes only that window, as "Abbrechen" does: the IDE runs on with its unsaved source.
TEST_F(IdeWindowTest, SettingsCloseBoxClosesOnlyTheSettingsWindow) {
    quillon::IdeProgram& program = start();
    quillon::IdeWindow& window = program.window();
    window.set_editor_text("Procedure Unsaved()\r\nEndProcedure\r\n");
    program.ide().command(Item::Settings);
    pump();
    quillon::SettingsWindow* settings = window.settings_window();
    ASSERT_NE(settings, nullptr);
    const Window xid = fl_xid(settings->window());
    const std::vector<long> motif = x_.property_longs(xid, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    constexpr long kFuncResize = 2, kFuncClose = 32, kDecorTitle = 8, kDecorMenu = 16;
    EXPECT_EQ(motif[1] & (kFuncClose | kFuncResize), 0) << "no close box, no sizing";
    EXPECT_EQ(motif[2] & (kDecorTitle | kDecorMenu), kDecorTitle) << "a title bar only";

    settings->path_field(sc::kDebuggerPath)->value("/not/applied");
    x_.close_request(xid);
    pump();
    EXPECT_EQ(window.settings_window(), nullptr);
    EXPECT_FALSE(program.ide().quit_requested());
    EXPECT_TRUE(program.after_event()) << "the IDE is still running";
    EXPECT_TRUE(window.main_window()->visible());
    EXPECT_EQ(window.editor_text(), "Procedure Unsaved()\r\nEndProcedure\r\n");
    EXPECT_NE(program.ide().settings().debugger_path, "/not/applied") << "nothing applied";
    EXPECT_FALSE(x_.viewable(xid));
}

// Through the real open requester (FLTK's, which keys can drive): a CR LF source shows its
// lines without a CR at their ends, the column counts no CR, Enter adds a line that is saved
// with CR LF; a name that does not exist yet opens as a new source and is saved with CR LF.
TEST_F(IdeWindowTest, OpenRequesterCrLfSourceAndNewName) {
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    const fs::path src = folder_.path() / "src";
    fs::create_directories(src);
    const fs::path demo = src / "demo.pb";
    test_support::write_file(demo, "If a\r\n  b()\r\nEndIf\r\n");
    quillon::IdeProgram& program = start();
    quillon::IdeWindow& window = program.window();

    // The requester starts in the current folder; its name field then holds that folder, or
    // the preset source path. Types a name over the preset's name and presses Return; false
    // when the requester did not take it (it is then cancelled).
    const fs::path started_in = fs::current_path();
    fs::current_path(src);
    const auto open_through_requester = [&](const std::string& name, size_t preset_name_length) {
        std::atomic<bool> returned = false;
        std::thread typist([&] {
            const char* title =
                "Datei \xC3\xB6"
                "ffnen";
            if (!x_.wait_for_window(title, 10s)) return;
            std::this_thread::sleep_for(300ms);  // it fills its name field once it shows
            x_.key("End");
            for (size_t i = 0; i < preset_name_length; ++i) x_.key("BackSpace");
            x_.type(name);
            std::this_thread::sleep_for(300ms);
            x_.key("Return");
            // A refusing requester (and its box) would hold the test: close them.
            if (x_session::wait_until([&] { return returned.load(); }, 3s)) return;
            for (int i = 0; i < 3 && !returned; ++i) x_.key("Escape");
        });
        program.ide().command(Item::OpenSource);
        returned = true;
        typist.join();
        pump();
    };

    open_through_requester("demo.pb", 0);
    fs::current_path(started_in);
    ASSERT_EQ(program.ide().source_path(), demo.string());
    char* shown = window.editor()->buffer()->text();
    EXPECT_STREQ(shown, "If a\n  b()\nEndIf\n") << "no CR to show as a box";
    std::free(shown);
    click(window.editor());
    x_.key("ctrl+Home");
    x_.key("End");
    pump();
    EXPECT_EQ(window.left_status(), "Zeile: 1   Spalte: 5") << "the column counts no CR";
    x_.key("ctrl+End");
    x_.type("End");
    x_.key("Return");
    pump();
    program.ide().command(Item::SaveSource);
    EXPECT_EQ(read_file(demo), "If a\r\n  b()\r\nEndIf\r\nEnd\r\n");

    const fs::path fresh = src / "fresh.pb";
    open_through_requester("fresh.pb", std::string("demo.pb").size());
    ASSERT_EQ(program.ide().source_path(), fresh.string())
        << "open takes a name that does not exist yet";
    EXPECT_EQ(window.editor()->buffer()->length(), 0);
    click(window.editor());
    x_.type("x");
    x_.key("Return");
    x_.type("y");
    pump();
    program.ide().command(Item::SaveSource);
    EXPECT_EQ(read_file(fresh), "x\r\ny") << "a new source gets CR LF";
}
