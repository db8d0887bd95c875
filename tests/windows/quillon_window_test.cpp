// The IDE's real window on Windows, driven in this process: title, place and size from the
// preferences, the menu bar with its pictures (read back from the bitmaps the menu holds and
// compared with the built-in PNGs as the platform decodes them) and check marks, the flat tool
// bar with its tips, pictures and pressed state, the status bar's parts, text typed into the
// rich-edit editor, the message boxes' captions and icons, the settings window applying and
// storing its values, the window's state kept across a quit, and the compiler's answers waking
// the loop without any window event.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they build on.
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/quillon/menu_table.h"
#include "apps/quillon/settings_controls.h"
#include "apps/quillon/ui/ide_program.h"
#include "apps/quillon/ui/menu_picture_files.h"
#include "platform/picture_codecs/png_file.h"
#include "platform/win32/wide_text.h"
#include "tests/support/scratch_folder.h"
#include "tests/windows/window_probe.h"
#include "tests/windows/wine_child_process.h"

namespace {

namespace fs = std::filesystem;
namespace sc = quillon::settings_control;
using namespace std::chrono_literals;
using quillon::command_id;
using quillon::Item;
using quillon::Pref;
using test_support::read_file;

constexpr int kPictureSide = 16;

class QuillonWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        drive_ = folder_.path() / "drive";
        fs::create_directories(drive_);
        _putenv_s("QUILLON_DRIVE_C", drive_.string().c_str());
        compiler_ = (fs::current_path() / "windows_quillon_answering_compiler.exe").string();
        write_prefs("");
    }
    void TearDown() override {
        if (program_) program_->window().close_all();
        program_.reset();
        _putenv_s("QUILLON_DRIVE_C", "");
    }
    void write_prefs(const std::string& purebasic_keys) {
        test_support::write_file(drive_ / "PureBasic.ini", "[PureBasic]\r\nPBCompiler = " +
                                                               compiler_ + "\r\n" + purebasic_keys);
    }
    quillon::IdeProgram& start() {
        program_ = std::make_unique<quillon::IdeProgram>();
        EXPECT_TRUE(program_->start());
        pump();
        return *program_;
    }
    // Serves the window's messages and runs passes for a while, as the loop does.
    void pump(std::chrono::milliseconds duration = 200ms) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            program_->window().dispatch_messages();
            program_->after_event();
            Sleep(10);
        }
    }
    quillon::IdeWindow& window() { return program_->window(); }
    UINT menu_state(Item item) {
        return GetMenuState(window().menu(), static_cast<UINT>(command_id(item)), MF_BYCOMMAND);
    }
    std::string prefs() { return read_file(drive_ / "PureBasic.ini"); }

    test_support::ScratchFolder folder_{"quillon-window"};
    fs::path drive_;
    std::string compiler_;
    std::unique_ptr<quillon::IdeProgram> program_;
};

std::wstring window_text(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A bitmap's pixels as 0xAARRGGBB, rows from the top.
std::vector<std::uint32_t> bitmap_pixels(HBITMAP bitmap, int& width, int& height) {
    BITMAP facts{};
    if (!bitmap || !GetObjectW(bitmap, sizeof facts, &facts)) return {};
    width = facts.bmWidth;
    height = facts.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return rows == height ? pixels : std::vector<std::uint32_t>{};
}

// What a menu bitmap of the PNG must hold: each colour sample times alpha over 255, rounded,
// with alpha on top.
std::vector<std::uint32_t> premultiplied(const platform::RgbaPicture& png) {
    std::vector<std::uint32_t> out;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4) {
        const std::uint32_t a = png.rgba[i + 3];
        std::uint32_t pixel = a << 24;
        for (int c = 0; c < 3; ++c)
            pixel |= ((png.rgba[i + static_cast<size_t>(c)] * a + 127) / 255) << (16 - 8 * c);
        out.push_back(pixel);
    }
    return out;
}

TEST_F(QuillonWindow, OpensWithTitleMenusPicturesToolBarAndStatusBar) {
    quillon::IdeProgram& program = start();
    HWND main = window().main_window();
    ASSERT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(window_text(main), L"Window Test Compiler") << "the banner's field 3 is the title";
    int x = 0, y = 0, w = 0, h = 0;
    window().geometry(x, y, w, h);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 320) << "the client area and the menu bar";
    RECT client{};
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_LT(client.bottom, 320);
    EXPECT_EQ(window().window_state(), quillon::kStateNormal);
    EXPECT_EQ(program.ide().settings().number(Pref::MainW), 640);

    // The menu bar: five menus, every item with its text, key label, state and picture.
    HMENU menu = window().menu();
    ASSERT_EQ(GetMenu(main), menu);
    std::vector<std::wstring> menus;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        menus.emplace_back(text);
    }
    EXPECT_EQ(menus, (std::vector<std::wstring>{L"&Datei", L"&Bearbeiten", L"&Compiler",
                                                L"D&ebugger", L"&Hilfe"}));
    const auto files = quillon::menu_picture_files();
    for (const quillon::MenuEntry& entry : quillon::kMenuTable) {
        if (entry.item == Item::Separator) continue;
        SCOPED_TRACE(entry.text);
        const UINT id = static_cast<UINT>(command_id(entry.item));
        const UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
        ASSERT_NE(state, static_cast<UINT>(-1));
        EXPECT_EQ((state & MF_GRAYED) == 0, entry.enabled);
        EXPECT_EQ(state & MF_CHECKED, 0u) << "unchecked at a first start";
        wchar_t text[128] = {};
        GetMenuStringW(menu, id, text, 128, MF_BYCOMMAND);
        std::string expected = entry.text;
        if (entry.key_label) expected += std::string("\t") + entry.key_label;
        EXPECT_EQ(std::wstring(text), platform::widen(expected));

        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_BITMAP;
        ASSERT_TRUE(GetMenuItemInfoW(menu, id, FALSE, &info));
        int width = 0, height = 0;
        const std::vector<std::uint32_t> shown = bitmap_pixels(info.hbmpItem, width, height);
        ASSERT_EQ(width, kPictureSide);
        ASSERT_EQ(height, kPictureSide);
        const std::optional<platform::RgbaPicture> png = platform::decode_png_rgba(
            files[static_cast<size_t>(quillon::item_number(entry.item))].bytes());
        ASSERT_TRUE(png);
        const std::vector<std::uint32_t> own = premultiplied(*png);
        if (entry.enabled) {
            EXPECT_EQ(shown, own) << "the item's own picture";
        } else {
            EXPECT_NE(shown, own) << "a disabled item's picture is greyed";
            for (size_t i = 0; i < own.size(); ++i)
                ASSERT_EQ(shown[i] >> 24, own[i] >> 24) << "greying keeps the outline, pixel " << i;
        }
    }

    // The tool bar: flat, with tips, one button per entry sending its item's command.
    HWND tools = window().tool_bar();
    const LONG_PTR style = GetWindowLongPtrW(tools, GWL_STYLE);
    EXPECT_EQ(style & (TBSTYLE_FLAT | TBSTYLE_TOOLTIPS), TBSTYLE_FLAT | TBSTYLE_TOOLTIPS);
    ASSERT_EQ(SendMessageW(tools, TB_BUTTONCOUNT, 0, 0),
              static_cast<LRESULT>(quillon::kToolBar.size()));
    HWND tips = reinterpret_cast<HWND>(SendMessageW(tools, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    // The buttons' pictures: image n of the tool bar's list is the menu's picture n.
    const auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(tools, TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(ImageList_GetImageCount(images), quillon::kPictureCount);
    for (int n = 0; n < quillon::kPictureCount; ++n) {
        IMAGEINFO image{};
        ASSERT_TRUE(ImageList_GetImageInfo(images, n, &image));
        int width = 0, height = 0;
        const std::vector<std::uint32_t> all = bitmap_pixels(image.hbmImage, width, height);
        ASSERT_FALSE(all.empty());
        std::vector<std::uint32_t> cut;
        for (LONG y = image.rcImage.top; y < image.rcImage.bottom; ++y)
            for (LONG x = image.rcImage.left; x < image.rcImage.right; ++x)
                cut.push_back(all[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                  static_cast<size_t>(x)]);
        int menu_width = 0, menu_height = 0;
        EXPECT_EQ(cut, bitmap_pixels(window().pictures().bitmap(n), menu_width, menu_height))
            << "picture " << n;
    }
    for (size_t i = 0; i < quillon::kToolBar.size(); ++i) {
        const quillon::ToolEntry& tool = quillon::kToolBar[i];
        TBBUTTON button{};
        ASSERT_TRUE(SendMessageW(tools, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)));
        if (tool.button == Item::Separator) {
            EXPECT_TRUE(button.fsStyle & BTNS_SEP) << i;
            continue;
        }
        SCOPED_TRACE(tool.tip);
        EXPECT_EQ(button.idCommand, command_id(tool.button));
        EXPECT_EQ(button.iBitmap, quillon::item_number(tool.button)) << "the item's picture";
        EXPECT_EQ(SendMessageW(tools, TB_ISBUTTONENABLED, button.idCommand, 0) != 0, tool.enabled);
        wchar_t tip[128] = {};
        TOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = tools;
        info.uId = static_cast<UINT_PTR>(button.idCommand);
        info.lpszText = tip;
        SendMessageW(tips, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(std::wstring(tip), platform::widen(tool.tip));
    }

    // The status bar: the caret's part, 230 wide, and the compiler's.
    HWND status = window().status_bar();
    int parts[4] = {};
    ASSERT_EQ(SendMessageW(status, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(parts)),
              quillon::IdeWindow::kStatusParts);
    EXPECT_EQ(parts[0], quillon::IdeWindow::kLeftStatusWidth);
    EXPECT_EQ(window().left_status(), "Zeile: 1   Spalte: 1");

    // The editor: the rich-edit control, plain text.
    wchar_t kind[64] = {};
    GetClassNameW(window().editor(), kind, 64);
    EXPECT_EQ(CompareStringOrdinal(kind, -1, MSFTEDIT_CLASS, -1, TRUE), CSTR_EQUAL) << kind;
    EXPECT_TRUE(SendMessageW(window().editor(), EM_GETTEXTMODE, 0, 0) & TM_PLAINTEXT);
}

TEST_F(QuillonWindow, TypedTextIsTheEditorsTextAndMovesTheCaretStatus) {
    start();
    HWND editor = window().editor();
    SetFocus(editor);
    // What the keyboard types: Enter is a CR.
    SendMessageW(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"Procedure Eins()\r"));
    SendMessageW(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"EndProc\xE9"));
    pump();
    EXPECT_EQ(window().editor_text(), "Procedure Eins()\nEndProc\xE9");
    EXPECT_EQ(window().left_status(), "Zeile: 2   Spalte: 9");

    // A selection of the first line's word "Eins".
    CHARRANGE word{10, 14};
    SendMessageW(editor, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&word));
    pump();
    EXPECT_EQ(window().left_status(), "Zeile: 1   Spalte: 15");

    // Text from the IDE with either line end shows as lines and reads back with LF alone.
    window().set_editor_text("a\r\nbb\ncc");
    EXPECT_EQ(SendMessageW(editor, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(window().editor_text(), "a\nbb\ncc");
}

TEST_F(QuillonWindow, ToolBarButtonAndMenuItemSendTheSameCommand) {
    quillon::IdeProgram& program = start();
    HWND main = window().main_window();
    const int id = command_id(Item::RunDebugger);
    // The tool bar's button, as the tool bar reports a click.
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(window().tool_bar()));
    pump();
    EXPECT_TRUE(program.ide().check_mark(Item::RunDebugger));
    EXPECT_TRUE(menu_state(Item::RunDebugger) & MF_CHECKED);
    EXPECT_TRUE(window().tool_pressed(Item::RunDebugger)) << "the toggle's button stays pressed";
    // The menu item, as the menu reports a choice.
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    pump();
    EXPECT_FALSE(program.ide().check_mark(Item::RunDebugger));
    EXPECT_FALSE(menu_state(Item::RunDebugger) & MF_CHECKED);
    EXPECT_FALSE(window().tool_pressed(Item::RunDebugger));

    // A debugger window's item: its check mark flips and is stored at the quit.
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(command_id(Item::WatchlistWindow), 0), 0);
    pump();
    EXPECT_TRUE(menu_state(Item::WatchlistWindow) & MF_CHECKED);
    // A disabled item does nothing, whoever sends it.
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(command_id(Item::Undo), 0), 0);
    pump();
    PostMessageW(main, WM_CLOSE, 0, 0);
    pump();
    EXPECT_FALSE(program.after_event()) << "the close box ended the program";
    EXPECT_NE(prefs().find("AutoOpenWatchlist = 1\r\n"), std::string::npos) << prefs();
}

TEST_F(QuillonWindow, SettingsWindowAppliesAndStoresItsValues) {
    quillon::IdeProgram& program = start();
    program.ide().command(Item::Settings);
    pump();
    quillon::SettingsWindow* settings = window().settings_window();
    ASSERT_NE(settings, nullptr);
    HWND box = settings->window();
    ASSERT_TRUE(IsWindowVisible(box));
    EXPECT_EQ(window_text(box), L"Einstellungen");
    RECT client{}, outer{}, main{};
    GetClientRect(box, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 310);
    GetWindowRect(box, &outer);
    GetWindowRect(window().main_window(), &main);
    EXPECT_EQ(outer.left, main.left + quillon::kSettingsOffset);
    EXPECT_EQ(outer.top, main.top + quillon::kSettingsOffset);
    const LONG_PTR style = GetWindowLongPtrW(box, GWL_STYLE);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION) << "a title bar";
    EXPECT_EQ(style & (WS_SYSMENU | WS_THICKFRAME), 0) << "no close box, no sizing";
    for (int n = 1; n <= sc::kCount; ++n) {
        const platform::ControlPlace& place =
            quillon::kSettingsControls[static_cast<size_t>(n - 1)];
        HWND control = settings->control(n);
        ASSERT_NE(control, nullptr) << n;
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, place.x) << n;
        EXPECT_EQ(r.top, place.y) << n;
        if (place.kind != platform::ControlKind::TextEntry) {
            EXPECT_EQ(window_text(control), platform::widen(place.text)) << n;
        }
    }
    EXPECT_EQ(platform::narrow(window_text(settings->control(sc::kCompilerPath))), compiler_);
    const auto checked = [&](int n) {
        return SendMessageW(settings->control(n), BM_GETCHECK, 0, 0) == BST_CHECKED;
    };
    EXPECT_TRUE(checked(sc::compiler_option_box(0))) << "INLINEASM defaults to 1";

    SetWindowTextW(settings->control(sc::kDebuggerPath), L"C:\\PB\\PBDebugger.exe");
    SendMessageW(settings->control(sc::debugger_window_box(0)), BM_CLICK, 0, 0);
    SendMessageW(settings->control(sc::compiler_option_box(0)), BM_CLICK, 0, 0);
    SendMessageW(settings->control(sc::kCallOnStart), BM_CLICK, 0, 0);
    SendMessageW(settings->control(sc::kApply), BM_CLICK, 0, 0);
    pump();
    ASSERT_EQ(window().settings_window(), settings) << "\xDC"
                                                       "bernehmen keeps the window open";
    const quillon::IdeSettings& applied = program.ide().settings();
    EXPECT_EQ(applied.debugger_path, "C:\\PB\\PBDebugger.exe");
    EXPECT_TRUE(menu_state(Item::DebugOutputWindow) & MF_CHECKED)
        << "the first debugger window's box is the Debug output window's check mark";
    EXPECT_EQ(applied.number(Pref::InlineAsm), 0);
    EXPECT_EQ(applied.number(Pref::CallOnStart), 1);

    SendMessageW(settings->control(sc::debugger_window_box(1)), BM_CLICK, 0, 0);
    SendMessageW(settings->control(sc::kCancel), BM_CLICK, 0, 0);
    pump();
    EXPECT_EQ(window().settings_window(), nullptr);
    EXPECT_FALSE(IsWindow(box)) << "the closed window is gone";
    EXPECT_FALSE(menu_state(Item::WatchlistWindow) & MF_CHECKED) << "Abbrechen applies nothing";

    program.ide().command(Item::CompilerOptions);
    pump();
    settings = window().settings_window();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(checked(sc::debugger_window_box(0)));
    EXPECT_FALSE(checked(sc::debugger_window_box(1)));
    SendMessageW(settings->control(sc::kCallOnEnd), BM_CLICK, 0, 0);
    SendMessageW(settings->control(sc::kOk), BM_CLICK, 0, 0);
    pump();
    EXPECT_EQ(window().settings_window(), nullptr) << "OK applies and closes";
    EXPECT_EQ(program.ide().settings().number(Pref::CallOnEnd), 1);

    program.ide().command(Item::Quit);
    pump();
    const std::string stored = prefs();
    EXPECT_NE(stored.find("PBDebugger = C:\\PB\\PBDebugger.exe\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("AutoOpenDebugOutput = 1\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("INLINEASM = 0\r\n"), std::string::npos) << stored;
}

// Whether the box shows an icon: the system's box puts it in a static control of its own.
bool shows_icon(HWND box) {
    bool found = false;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM result) -> BOOL {
            wchar_t kind[16] = {};
            GetClassNameW(child, kind, 16);
            if (CompareStringOrdinal(kind, -1, L"Static", -1, TRUE) == CSTR_EQUAL &&
                (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                SendMessageW(child, STM_GETICON, 0, 0) != 0)
                *reinterpret_cast<bool*>(result) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The IDE's boxes are the system's message boxes with the caption, text and icon it asks for;
// the window's thread is held by each until a second thread, playing the user, presses OK.
TEST_F(QuillonWindow, BoxesShowTheirCaptionTextAndIcon) {
    start();
    struct Case {
        const char* caption;
        const char* text;
        quillon::BoxKind kind;
        bool icon;
    };
    for (const Case& c : {Case{"Fehler",
                               "Die Datei ist besch\xE4"
                               "digt",
                               quillon::BoxKind::Error, true},
                          Case{"Info", "Fertig.", quillon::BoxKind::Information, true},
                          Case{"Quillon", "Nur Text", quillon::BoxKind::Plain, false}}) {
        SCOPED_TRACE(c.caption);
        std::wstring text;
        bool icon = false, answered = false;
        std::thread user([&] {
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (std::chrono::steady_clock::now() < end) {
                HWND box = FindWindowW(L"#32770", platform::widen(c.caption).c_str());
                if (box && IsWindowVisible(box)) {
                    std::this_thread::sleep_for(100ms);
                    HWND shown = GetDlgItem(box, 0xFFFF);
                    text = window_text(shown);
                    icon = shows_icon(box);
                    answered = PostMessageW(box, WM_COMMAND, IDOK, 0) != 0;
                    return;
                }
                std::this_thread::sleep_for(50ms);
            }
        });
        window().show_box(c.caption, c.text, c.kind);
        user.join();
        ASSERT_TRUE(answered) << "the box came up";
        EXPECT_EQ(text, platform::widen(c.text));
        EXPECT_EQ(icon, c.icon);
    }
}

TEST_F(QuillonWindow, MaximizedQuitKeepsNormalGeometryAndReopensMaximized) {
    write_prefs("MainX = 50\r\nMainY = 60\r\nMainW = 500\r\nMainH = 300\r\n");
    start();
    int x = 0, y = 0, w = 0, h = 0;
    window().geometry(x, y, w, h);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 300);
    // The user maximizes it as the title bar's button does.
    ShowWindow(window().main_window(), SW_MAXIMIZE);
    pump();
    EXPECT_EQ(window().window_state(), quillon::kStateMaximized);
    window().geometry(x, y, w, h);
    EXPECT_GT(w, 500);
    PostMessageW(window().main_window(), WM_CLOSE, 0, 0);
    pump();
    EXPECT_NE(prefs().find(
                  "MainX = 50\r\nMainY = 60\r\nMainW = 500\r\nMainH = 300\r\nMainM = 16777216\r\n"),
              std::string::npos)
        << prefs();

    program_.reset();
    start();
    EXPECT_TRUE(IsZoomed(window().main_window()));
    window().set_window_state(quillon::kStateNormal);
    pump();
    EXPECT_FALSE(IsZoomed(window().main_window()));
    window().geometry(x, y, w, h);
    EXPECT_EQ(w, 500) << "restored to the stored size";
    EXPECT_EQ(h, 300);
}

TEST_F(QuillonWindow, MinimizedQuitReopensMinimized) {
    quillon::IdeProgram& program = start();
    window().set_window_state(quillon::kStateMinimized);
    pump();
    EXPECT_TRUE(IsIconic(window().main_window()));
    program.ide().request_quit();
    pump();
    EXPECT_NE(prefs().find("MainM = 536870912\r\n"), std::string::npos) << prefs();
    program_.reset();
    start();
    EXPECT_TRUE(IsIconic(window().main_window()));
    EXPECT_EQ(window().window_state(), quillon::kStateMinimized);
    window().set_window_state(quillon::kStateNormal);
    pump();
    EXPECT_FALSE(IsIconic(window().main_window()));
    EXPECT_EQ(window().window_state(), quillon::kStateNormal);
}

// After "Kompilieren und Starten" nobody touches the window: the compiler's answers alone wake
// the loop, one line a pass and in order. Both lines come in one write, so the second waits in
// what was read already, not in the pipe.
TEST_F(QuillonWindow, CompilerAnswersWakeTheLoopWithoutWindowEvents) {
    quillon::IdeProgram& program = start();
    ASSERT_EQ(window_text(window().main_window()), L"Window Test Compiler");
    window().set_editor_text("Debug 1\n");
    // The editor's blinking caret would wake the wait twice a second: the focus goes to a
    // control without one. Then what showing the window queued is served, so the wait below
    // has only the answers to wake it.
    SetFocus(window().status_bar());
    pump();
    ASSERT_NE(GetFocus(), window().editor());
    program.ide().command(Item::BuildAndRun);
    // Only if nothing else wakes the wait does this thread end it, and from then on it keeps
    // waking it, so that a failing run ends.
    const DWORD loop_thread = GetCurrentThreadId();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::atomic<bool> done{false};
    std::thread waker([&] {
        while (!done) {
            if (std::chrono::steady_clock::now() > deadline)
                PostThreadMessageW(loop_thread, WM_NULL, 0, 0);
            std::this_thread::sleep_for(50ms);
        }
    });
    const std::string last = "Zeile 2\t90%";
    std::vector<std::string> passes;
    while (window().right_status() != last && std::chrono::steady_clock::now() < deadline + 1s) {
        if (!program.wait_and_pass()) break;
        passes.push_back(window().right_status());
    }
    done = true;
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "the answers waited for an event";
    const auto first = std::find(passes.begin(), passes.end(), "Zeile 1\t10%");
    ASSERT_NE(first, passes.end());
    EXPECT_EQ(std::vector<std::string>(first, passes.end()),
              (std::vector<std::string>{"Zeile 1\t10%", last}));
}

// quillon.exe itself, as the Start menu starts it: its window comes up with the compiler's
// title, and the close box ends the program, which stores its preferences on the way out.
TEST_F(QuillonWindow, TheProgramOpensItsWindowAndEndsAtTheCloseBox) {
    windows_test::Child ide(L"\"" + (fs::current_path() / "quillon.exe").wstring() + L"\"");
    ASSERT_TRUE(ide.started());
    const HWND main =
        windows_test::wait_for_window_of(ide.process_id(), L"Window Test Compiler", 20s);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(ide.running());
    EXPECT_EQ(prefs().find("INLINEASM"), std::string::npos) << "nothing written yet";
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(ide.exit_code(), 0u);
    EXPECT_NE(prefs().find("INLINEASM = 1\r\n"), std::string::npos) << prefs();
    EXPECT_NE(prefs().find("MainW = 640\r\n"), std::string::npos) << prefs();
}

}  // namespace
