// The picture editor's real window on Windows, driven in this process: its title, client size,
// place and menus; a picture loaded through the system's open dialog and shown five times
// enlarged; every file kind saved through the save dialog into a folder with letters outside
// ASCII; an unreadable file answered by the error box while the picture stays. The dialogs and
// the box are modal on the window's thread, so a second thread plays the user: it finds each
// by its caption, types into it and presses its button.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "apps/pixlane/editor.h"
#include "apps/pixlane/file_kinds.h"
#include "apps/pixlane/picture_files.h"
#include "apps/pixlane/swr_format.h"
#include "apps/pixlane/ui/editor_window.h"
#include "platform/win32/wide_text.h"
#include "tests/windows/wide_scratch_folder.h"
#include "tests/windows/window_probe.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pixlane::BwPicture;
using pixlane::EditorWindow;
using pixlane::kFileKinds;

constexpr std::chrono::milliseconds kDialogLimit = 20s;
// The dialogs' own control identifiers (<dlgs.h>): the file name's combo box of the explorer
// dialog, and the edit field of the older one.
constexpr int kNameCombo = 0x47C, kNameEdit = 0x480;
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// A picture without symmetry: a frame on two sides, a checker area and one lone pixel, so
// swapped rows, columns or colours show.
BwPicture lopsided_picture() {
    BwPicture p;
    for (int x = 0; x < pixlane::kPictureWidth; ++x) p.set(x, 0, true);
    for (int y = 0; y < pixlane::kPictureHeight; ++y) p.set(0, y, true);
    for (int y = 4; y < 20; ++y)
        for (int x = 10; x < 50; ++x) p.set(x, y, (x + y) % 2 == 0);
    p.set(90, 25, true);
    return p;
}

// The display the editor should show for a picture: each pixel a 5 × 5 block, black and white.
picture::RgbPicture enlarged(const BwPicture& p) {
    picture::RgbPicture out;
    out.create(pixlane::kPictureWidth * pixlane::kDisplayScale,
               pixlane::kPictureHeight * pixlane::kDisplayScale, kWhite);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.at(x, y) =
                p.at(x / pixlane::kDisplayScale, y / pixlane::kDisplayScale) ? kBlack : kWhite;
    return out;
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::wstring control_text(HWND control) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// What the user does in one dialog or box: found by its caption among this process's windows,
// then handled; false when it did not come or could not be handled.
struct Step {
    std::wstring caption;
    std::function<bool(HWND)> act;
};

// Types a text into a file dialog's name field and presses OK.
bool type_and_press_ok(HWND dialog, const std::wstring& text) {
    HWND field = GetDlgItem(dialog, kNameCombo);
    if (!field) field = GetDlgItem(dialog, kNameEdit);
    if (!field) return false;
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (!windows_test::wait_until([&] { return control_text(field) == text; })) return false;
    return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK))) != 0;
}

// Types a path into a file dialog and presses OK.
Step answer_dialog(const std::string& cp1252_title, const fs::path& path) {
    return {platform::widen(cp1252_title),
            [path](HWND dialog) { return type_and_press_ok(dialog, path.wstring()); }};
}

// The dialog's list of the files it offers.
HWND file_list(HWND dialog) {
    return FindWindowExW(FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr), nullptr,
                         L"SysListView32", nullptr);
}

// Types a folder into the dialog, which goes into it; true once it lists that many files.
bool browse(HWND dialog, const fs::path& folder, int files) {
    if (!type_and_press_ok(dialog, folder.wstring())) return false;
    return windows_test::wait_until([&] {
        HWND list = file_list(dialog);
        return list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == files;
    });
}

// Goes into the folder first, as a user browses to it, then names the file there (the only
// file in the folder).
Step browse_and_answer(const std::string& cp1252_title, const fs::path& path) {
    return {platform::widen(cp1252_title), [path](HWND dialog) {
                return browse(dialog, path.parent_path(), 1) &&
                       type_and_press_ok(dialog, path.filename().wstring());
            }};
}

// Goes into the folder, notes the file type shown and the names listed once there are `files`
// (or whatever is listed when they do not come), and cancels.
Step look_and_cancel(const std::string& cp1252_title, const fs::path& folder, int files,
                     std::wstring& type, std::vector<std::wstring>& names) {
    return {platform::widen(cp1252_title), [=, &type, &names](HWND dialog) {
                constexpr int kTypeCombo = 0x470;  // the file type's list (<dlgs.h>: cmb1)
                type = control_text(GetDlgItem(dialog, kTypeCombo));
                browse(dialog, folder, files);
                HWND list = file_list(dialog);
                const auto listed = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
                for (int i = 0; i < listed; ++i) {
                    wchar_t name[MAX_PATH] = {};
                    LVITEMW item{};
                    item.pszText = name;
                    item.cchTextMax = MAX_PATH;
                    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                                 reinterpret_cast<LPARAM>(&item));
                    names.push_back(name);
                }
                return PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0) != 0;
            }};
}

// Reads the error box's text into `text` and presses OK.
Step answer_box(std::wstring& text) {
    return {platform::widen(pixlane::kErrorCaption), [&text](HWND box) {
                windows_test::wait_until([&] { return !windows_test::box_text(box).empty(); });
                text = windows_test::box_text(box);
                return PostMessageW(box, WM_COMMAND, IDOK, 0) != 0;
            }};
}

// Plays the steps on a thread of its own while the window's thread is held by a modal dialog.
// Whatever happens, nothing stays open once it is done: a dialog that did not come as expected
// is cancelled, so a failing test ends instead of waiting for a user.
class User {
  public:
    explicit User(std::vector<Step> steps)
        : steps_(std::move(steps)), thread_([this] { play(); }) {}
    ~User() { finish(); }

    // Called once the window's thread is back: stops the thread; true when every step was done.
    bool finish() {
        back_ = true;
        if (thread_.joinable()) thread_.join();
        return done_ == steps_.size();
    }

  private:
    void play() {
        const DWORD me = GetCurrentProcessId();
        for (const Step& step : steps_) {
            HWND found = nullptr;
            windows_test::wait_until(
                [&] {
                    found = windows_test::wait_for_window_of(me, step.caption, 0ms);
                    return found != nullptr || back_;
                },
                kDialogLimit);
            if (!found || !step.act(found)) break;
            // The next step's window comes once this one is gone.
            windows_test::wait_until([&] { return !IsWindow(found) || back_; }, kDialogLimit);
            ++done_;
        }
        // Any dialog or box left open is cancelled until the window's thread is back.
        while (!back_) {
            EnumWindows(cancel_if_dialog, static_cast<LPARAM>(me));
            std::this_thread::sleep_for(50ms);
        }
    }

    static BOOL CALLBACK cancel_if_dialog(HWND window, LPARAM process) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        // "#32770" is the system's class of dialogs and message boxes.
        if (owner == static_cast<DWORD>(process) && IsWindowVisible(window) &&
            std::wstring(name) == L"#32770")
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }

    std::vector<Step> steps_;
    std::atomic<bool> back_{false};
    std::atomic<size_t> done_{0};
    std::thread thread_;
};

// Serves what waits for the window's thread (a repaint where a dialog was), as the window's
// own loop would between the user's doings.
void serve_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

class PixlaneWindow : public testing::Test {
  protected:
    void SetUp() override {
        ew.window().show();
        window = reinterpret_cast<HWND>(ew.window().native_window());
        ASSERT_NE(window, nullptr);
    }

    // Chooses a menu item on the window's thread while the user answers its dialogs.
    bool choose_answered(const char* menu, const char* item, std::vector<Step> steps) {
        User user(std::move(steps));
        const bool known = ew.window().choose(menu, item);
        return user.finish() && known;
    }

    // Loads a picture as a user does: written as an SWR file, chosen in the open dialog.
    void load(const BwPicture& p, const fs::path& path) {
        write_file(path, pixlane::write_swr(p));
        const auto& swr = kFileKinds[static_cast<size_t>(pixlane::FileKind::Swr)];
        ASSERT_TRUE(
            choose_answered(swr.menu, pixlane::kLoadItem, {answer_dialog(swr.load_title, path)}));
    }

    EditorWindow ew;
    HWND window = nullptr;
    windows_test::WideScratchFolder folder{L"Jiří Š bilder"};
};

TEST_F(PixlaneWindow, OpensWithItsTitleSizePlaceAndMenus) {
    EXPECT_EQ(windows_test::title_of(window), L"Pixlane v1.00");
    RECT inner{};
    ASSERT_TRUE(GetClientRect(window, &inner));
    EXPECT_EQ(inner.right, 480);
    EXPECT_EQ(inner.bottom, 140);

    // Centred on the work area, to a pixel of rounding.
    RECT outer{}, area{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_NEAR(outer.left - area.left, area.right - outer.right, 1);
    EXPECT_NEAR(outer.top - area.top, area.bottom - outer.bottom, 1);

    // A close box and a minimize button; not resizable, no maximize button.
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);

    std::vector<std::string> expected;
    for (const char* menu :
         {"BMP-Bilder", "JPEG-Bilder", "SWR-Bilder", "RAW-Bilder", "PBI-Bilder", "ASM-Bilder"})
        for (const char* item : {"Laden", "Speichern"})
            expected.push_back(std::string(menu) + "/" + item);
    EXPECT_EQ(ew.window().menu_paths(), expected);
    // The bar the window carries is that one.
    EXPECT_EQ(GetMenuItemCount(GetMenu(window)), 6);
    EXPECT_FALSE(ew.window().choose("GIF-Bilder", "Laden"));

    // Nothing loaded: the display is white.
    picture::RgbPicture white;
    white.create(480, 140, kWhite);
    EXPECT_TRUE(windows_test::shows(window, white));
}

TEST_F(PixlaneWindow, LoadsThroughTheOpenDialogAndShowsThePictureEnlarged) {
    const fs::path before = fs::current_path();
    const BwPicture p = lopsided_picture();
    const fs::path path = folder.path() / L"Motiv ü.swr";
    write_file(path, pixlane::write_swr(p));
    const auto& swr = kFileKinds[static_cast<size_t>(pixlane::FileKind::Swr)];
    ASSERT_TRUE(
        choose_answered(swr.menu, pixlane::kLoadItem, {browse_and_answer(swr.load_title, path)}));
    ASSERT_TRUE(ew.editor().working_picture().has_value());
    EXPECT_TRUE(*ew.editor().working_picture() == p);
    serve_messages();
    EXPECT_TRUE(windows_test::shows(window, enlarged(p)));
    // The dialog left the program's current folder as it was.
    EXPECT_EQ(fs::current_path(), before);
}

// The close box closes the window and ends its loop; a loop that did not end is ended after a
// bound, with the window still there.
TEST_F(PixlaneWindow, TheCloseBoxEndsTheLoop) {
    HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const DWORD loop_thread = GetCurrentThreadId();
    std::thread watchdog([&] {
        if (WaitForSingleObject(returned, static_cast<DWORD>(kDialogLimit.count())) !=
            WAIT_OBJECT_0)
            PostThreadMessageW(loop_thread, WM_QUIT, 0, 0);
    });
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ew.window().run();
    SetEvent(returned);
    watchdog.join();
    CloseHandle(returned);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(ew.window().native_window(), 0u);
}

// The first filter of the kind is the one shown, and it offers the files of each of its masks in
// either letter case, nothing else. A cancelled dialog leaves the editor as it was.
TEST_F(PixlaneWindow, TheOpenDialogOffersTheKindsFilesInEitherCase) {
    for (const wchar_t* name : {L"Logo.PBI", L"zwei.pb", L"drei.Pb", L"notiz.txt", L"alt.pbi.bak"})
        write_file(folder.path() / name, {'x'});
    const auto& pbi = kFileKinds[static_cast<size_t>(pixlane::FileKind::Pbi)];
    std::wstring type;
    std::vector<std::wstring> names;
    ASSERT_TRUE(choose_answered(pbi.menu, pixlane::kLoadItem,
                                {look_and_cancel(pbi.load_title, folder.path(), 3, type, names)}));
    EXPECT_EQ(type, L"PureBasicInclude-Bilder");
    std::sort(names.begin(), names.end());
    // Wine and Windows may leave the extensions of known kinds out of the names they show.
    for (std::wstring& name : names) name = name.substr(0, name.find(L'.'));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Logo", L"drei", L"zwei"}));
    EXPECT_FALSE(ew.editor().working_picture().has_value());
}

TEST_F(PixlaneWindow, SavesEveryKindThroughTheSaveDialog) {
    const BwPicture p = lopsided_picture();
    load(p, folder.path() / L"quelle.swr");
    ASSERT_TRUE(ew.editor().working_picture().has_value());
    struct Save {
        pixlane::FileKind kind;
        const wchar_t* name;
    };
    const Save saves[] = {
        {pixlane::FileKind::Bmp, L"bild.bmp"}, {pixlane::FileKind::Jpeg, L"bild.jpg"},
        {pixlane::FileKind::Swr, L"bild.swr"}, {pixlane::FileKind::Raw, L"bild.raw"},
        {pixlane::FileKind::Pbi, L"bild.pbi"}, {pixlane::FileKind::Asm, L"bild.inc"},
    };
    for (const Save& s : saves) {
        SCOPED_TRACE(platform::narrow_path(s.name));
        const auto& entry = kFileKinds[static_cast<size_t>(s.kind)];
        const fs::path path = folder.path() / s.name;
        // A file of that name is there already: the save replaces it without asking.
        write_file(path, {'a', 'l', 't'});
        ASSERT_TRUE(choose_answered(entry.menu, pixlane::kSaveItem,
                                    {answer_dialog(entry.save_title, path)}));
        const std::string utf8 = platform::narrow_path(path.wstring());
        EXPECT_EQ(read_file(path), pixlane::save_picture(s.kind, p, pixlane::label_for_save(utf8)));
    }
}

TEST_F(PixlaneWindow, AnUnreadableFileGivesTheErrorBoxAndKeepsThePicture) {
    const BwPicture p = lopsided_picture();
    load(p, folder.path() / L"gut.swr");
    ASSERT_TRUE(ew.editor().working_picture().has_value());

    const fs::path broken = folder.path() / L"kaputt.bmp";
    write_file(broken, {'B', 'M', 'n', 'i', 'c', 'h', 't', 's'});
    const auto& bmp = kFileKinds[static_cast<size_t>(pixlane::FileKind::Bmp)];
    std::wstring shown;
    ASSERT_TRUE(choose_answered(bmp.menu, pixlane::kLoadItem,
                                {answer_dialog(bmp.load_title, broken), answer_box(shown)}));
    EXPECT_EQ(shown, platform::widen(
                         pixlane::unreadable_file_text(platform::narrow_path(broken.wstring()))));
    ASSERT_TRUE(ew.editor().working_picture().has_value());
    EXPECT_TRUE(*ew.editor().working_picture() == p);
    serve_messages();
    EXPECT_TRUE(windows_test::shows(window, enlarged(p)));
}

}  // namespace
