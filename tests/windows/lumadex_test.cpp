// lumadex.exe as a user starts it: from a folder of its own, typed at through SendInput (which
// is what GetAsyncKeyState sees), its boards read back from their windows. The pixels expected
// are the ones the Linux console shows: the console's own core is run over recording fakes
// with the same typed lines, and the lines it sends to each board are drawn by the board cores.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/lumadex/board_output.h"
#include "apps/lumadex/console.h"
#include "apps/lumadex/cursor_blinker.h"
#include "modules/pelmora/lcd_board.h"
#include "modules/quistel/led_board.h"
#include "platform/win32/wide_text.h"
#include "tests/apps/lumadex/console_fakes.h"
#include "tests/windows/wide_scratch_folder.h"
#include "tests/windows/window_probe.h"
#include "tests/windows/wine_child_process.h"

namespace windows_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::wstring kLcdTitle =
    L"Vantrel Emulator v0.0.1 - LCD-Matrix-Board Add-On v0.0.2 Window ( Resizetable )";
const std::wstring kLedTitle = L"LED-Matrix-Board Add-On";
constexpr wchar_t kFatalErrorCaption[] = L"Lumadex.exe - Fatal Error";
// The boards' places: 520 pixels left of the desktop's right edge, the LED board 280 down.
constexpr int kBoardsFromRightEdge = 520, kLedBoardTop = 280;
// A key is held this long: longer than an idle pass of the console, shorter than an echo.
constexpr auto kKeyHold = 40ms;
// Drawing a picture costs 10 ms a dot.
constexpr auto kCommandLimit = 30s;
// What a process ended by Ctrl+C (or by the session's end) reports.
constexpr DWORD kEndedByControlC = 0xC000013A;
// How long the test waits for a window's answer about the session's end, in milliseconds.
constexpr UINT kSessionAnswerLimit = 10000;
// The exit window's size: "EXIT" fills it.
constexpr int kExitWindowWidth = 50, kExitWindowHeight = 30;
// A place of the desktop that none of the console's windows covers.
constexpr POINT kAwayFromEveryWindow{300, 400};

// A picture with a frame, a diagonal and a dot.
std::vector<std::uint8_t> sample_picture() {
    std::vector<std::uint8_t> p(2688, 0);
    for (int x = 0; x < 96; ++x) p[x] = p[96 * 27 + x] = 1;
    for (int y = 0; y < 28; ++y) p[96 * y] = p[96 * y + 95] = 1;
    for (int i = 0; i < 28; ++i) p[96 * i + 30 + i] = 200;
    p[96 * 10 + 70] = 1;
    return p;
}

// A file's bytes, read while others may hold it open to delete it (the console does).
std::vector<char> bytes_of(const fs::path& file) {
    std::vector<char> bytes;
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    CloseHandle(handle);
    return bytes;
}

// The console's module files in a folder.
std::vector<fs::path> module_files(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().wstring().rfind(L"TempLibrary_", 0) == 0)
            out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// "TempLibrary_" + 8 upper-case hexadecimal digits + ".dll".
bool is_module_file_name(const std::wstring& name) {
    const std::wstring head = L"TempLibrary_", tail = L".dll";
    if (name.size() != head.size() + 8 + tail.size() || name.rfind(head, 0) != 0 ||
        name.substr(head.size() + 8) != tail)
        return false;
    return std::all_of(name.begin() + head.size(), name.begin() + head.size() + 8, [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F');
    });
}

// The blinker of the core's run: shows nothing while it runs and, where it is stopped, leaves
// the underscore in one state, lit or unlit; the real one stops in either.
class StoppedBlinker final : public lumadex::BlinkerPort {
  public:
    StoppedBlinker(lumadex::ModulePort& lcd, const lumadex::TextCursor& cursor, int state)
        : lcd_(lcd), cursor_(cursor), state_(state) {}
    void start() override {}
    void stop() override { leave(); }
    void leave() { lcd_.command(lumadex::blink_command(cursor_.column, cursor_.row, state_)); }

  private:
    lumadex::ModulePort& lcd_;
    const lumadex::TextCursor& cursor_;
    int state_;
};

struct BoardLines {
    std::vector<std::string> lcd, led;
};

// What the console's core sends to the boards when booted and typed at with the keys of
// `typed` ('\r' is Enter), one key a pass, with the underscore left in the given state.
BoardLines core_lines(const std::string& typed, int underscore, int desktop_width) {
    using namespace lumadex::testing;
    EventLog log;
    RecordingModule lcd{log, "lcd"}, led{log, "led"};
    ScriptedKeyboard keyboard;
    LoggingClock clock{log};
    MemoryFiles files;
    files.files["bild"] = sample_picture();
    LoggingDialogs dialogs{log};
    lumadex::TextCursor cursor;
    StoppedBlinker blinker(lcd, cursor, underscore);
    lumadex::Console console{{lcd, led, keyboard, clock, files, dialogs, blinker, cursor}};
    for (char c : typed)
        keyboard.add({c == '\r' ? lumadex::Key::Enter : ScriptedKeyboard::key_for(c)});
    console.boot(desktop_width);
    bool waits_for_keys = false;
    try {
        console.run();
    } catch (const ScriptedKeyboard::ScriptEnded&) {
        waits_for_keys = true;
    }
    // Still reading keys: the underscore blinks at the cursor.
    if (waits_for_keys) blinker.leave();
    BoardLines lines;
    for (const std::string& e : log.take()) {
        if (e.rfind("lcd ", 0) == 0) lines.lcd.push_back(e.substr(4));
        if (e.rfind("led ", 0) == 0) lines.led.push_back(e.substr(4));
    }
    return lines;
}

SIZE inner_size(HWND window) {
    RECT inner{};
    GetClientRect(window, &inner);
    return {inner.right, inner.bottom};
}

void key(WORD virtual_key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

// Presses (or lets go of) the left mouse button at a place of the desktop.
void mouse_button_at(POINT place, bool up) {
    SetCursorPos(place.x, place.y);
    Sleep(static_cast<DWORD>(kKeyHold.count()));
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = up ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &input, sizeof input);
    Sleep(static_cast<DWORD>(kKeyHold.count()));
}

// Every top-level window of a process, shown or hidden.
std::vector<HWND> top_level_windows_of(DWORD process) {
    struct Search {
        DWORD process;
        std::vector<HWND> found;
    } search{process, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->process) s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

WORD virtual_key_of(char c) {
    if (c == '\r') return VK_RETURN;
    if (c == ' ') return VK_SPACE;
    return LOBYTE(VkKeyScanA(c));
}

// One console run in a scratch folder that is its current folder, holding the picture "bild".
class ConsoleRun : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::vector<std::uint8_t> picture = sample_picture();
        std::ofstream(folder_.path() / L"bild", std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.data()),
                   static_cast<std::streamsize>(picture.size()));
        start(folder_.path());
    }
    void start(const fs::path& current_folder) {
        const fs::path program = WideScratchFolder::programs_folder() / L"lumadex.exe";
        console_ =
            std::make_unique<Child>(L"\"" + program.wstring() + L"\"", current_folder.wstring());
        ASSERT_TRUE(console_->started());
    }
    void TearDown() override {
        // A console left running by a failed test is ended, its files with the folder.
        if (console_ && console_->running()) {
            HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, console_->process_id());
            if (process) {
                TerminateProcess(process, 1);
                CloseHandle(process);
            }
        }
        console_.reset();
    }

    // Waits for both boards' windows.
    void find_boards() {
        lcd_ = wait_for_window_of(console_->process_id(), kLcdTitle);
        ASSERT_NE(lcd_, nullptr) << "no LCD board";
        led_ = wait_for_window_of(console_->process_id(), kLedTitle);
        ASSERT_NE(led_, nullptr) << "no LED board";
    }

    // Whether the boards show what the core sends for the keys typed so far: the LCD board's
    // pixels with the underscores in either state, the LED board's exactly.
    ::testing::AssertionResult boards_show(std::chrono::milliseconds limit = kCommandLimit) {
        const int width = GetSystemMetrics(SM_CXSCREEN);
        const BoardLines lit = core_lines(typed_, 1, width), unlit = core_lines(typed_, 0, width);
        const SIZE lcd_size = inner_size(lcd_), led_size = inner_size(led_);
        pelmora::LcdBoard lit_board, unlit_board;
        const picture::RgbPicture lit_picture =
            expected_picture(lit_board, lit.lcd, lcd_size.cx, lcd_size.cy);
        const picture::RgbPicture unlit_picture =
            expected_picture(unlit_board, unlit.lcd, lcd_size.cx, lcd_size.cy);
        ::testing::AssertionResult lcd = shows_either(lcd_, lit_picture, unlit_picture, limit);
        if (!lcd) return lcd << " (LCD board after \"" << typed_ << "\")";
        if (!check_led_board_) return ::testing::AssertionSuccess();
        quistel::LedBoard led_board;
        ::testing::AssertionResult led =
            shows(led_, expected_picture(led_board, lit.led, led_size.cx, led_size.cy), limit);
        if (!led) {
            return led << " (LED board after \"" << typed_ << "\")";
        }
        return ::testing::AssertionSuccess();
    }

    // Types the text key by key, each once the boards show the one before.
    void type(const std::string& text) {
        for (char c : text) {
            const WORD virtual_key = virtual_key_of(c);
            key(virtual_key, false);
            Sleep(static_cast<DWORD>(kKeyHold.count()));
            key(virtual_key, true);
            typed_ += c;
            ASSERT_TRUE(boards_show());
        }
    }

    WideScratchFolder folder_{L"Arbeit"};
    std::unique_ptr<Child> console_;
    // Tests of how the console ends follow what it does by the LCD board alone; the LED board's
    // pixels are the boot's and the exit's tests'.
    bool check_led_board_ = true;
    HWND lcd_ = nullptr, led_ = nullptr;
    std::string typed_;
};

TEST_F(ConsoleRun, BootsWithTheBoardsPlacedAndHiddenModuleFilesInTheCurrentFolder) {
    find_boards();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(boards_show());

    const int right_edge = GetSystemMetrics(SM_CXSCREEN);
    RECT lcd_place{}, led_place{};
    GetWindowRect(lcd_, &lcd_place);
    GetWindowRect(led_, &led_place);
    EXPECT_EQ(lcd_place.left, right_edge - kBoardsFromRightEdge);
    EXPECT_EQ(lcd_place.top, 0);
    EXPECT_EQ(led_place.left, right_edge - kBoardsFromRightEdge);
    EXPECT_EQ(led_place.top, kLedBoardTop);

    // The two modules byte for byte, hidden and nothing else: with the attributes that the
    // file system reports for a file set to the hidden attribute alone (Wine adds the archive
    // attribute to every file; Windows keeps what was set).
    const fs::path plain = folder_.path() / L"plain";
    std::ofstream(plain) << "plain";
    ASSERT_TRUE(SetFileAttributesW(plain.c_str(), FILE_ATTRIBUTE_HIDDEN));
    const DWORD hidden_alone = GetFileAttributesW(plain.c_str());
    ASSERT_TRUE(hidden_alone & FILE_ATTRIBUTE_HIDDEN);
    const std::vector<fs::path> files = module_files(folder_.path());
    ASSERT_EQ(files.size(), 2u);
    const std::vector<char> pelmora =
                                bytes_of(WideScratchFolder::programs_folder() / L"Pelmora.dll"),
                            quistel =
                                bytes_of(WideScratchFolder::programs_folder() / L"Quistel.dll");
    int lcd_modules = 0, led_modules = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_TRUE(is_module_file_name(file.filename().wstring()));
        EXPECT_EQ(GetFileAttributesW(file.c_str()), hidden_alone);
        const std::vector<char> bytes = bytes_of(file);
        lcd_modules += bytes == pelmora;
        led_modules += bytes == quistel;
    }
    EXPECT_EQ(lcd_modules, 1);
    EXPECT_EQ(led_modules, 1);
}

TEST_F(ConsoleRun, TypedCommandsReachTheBoardsAndExitEndsInOrder) {
    find_boards();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(boards_show());
    type("on\r");
    type("set 3 0 0 255\r");
    type("draw bild\r");
    if (HasFatalFailure()) return;

    // "exit": the good-bye on the LCD board and LEDs 1 to 7 red, then the boards unloaded.
    type("exit");
    if (HasFatalFailure()) return;
    key(VK_RETURN, false);
    Sleep(static_cast<DWORD>(kKeyHold.count()));
    key(VK_RETURN, true);
    typed_ += '\r';
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const BoardLines lit = core_lines(typed_, 1, width), unlit = core_lines(typed_, 0, width);
    // The LCD board as it is left: light off, "good by !!!" in row 0.
    const SIZE lcd_size = inner_size(lcd_), led_size = inner_size(led_);
    pelmora::LcdBoard lit_board, unlit_board;
    EXPECT_TRUE(shows_either(lcd_, expected_picture(lit_board, lit.lcd, lcd_size.cx, lcd_size.cy),
                             expected_picture(unlit_board, unlit.lcd, lcd_size.cx, lcd_size.cy),
                             10s));
    // The LED board with LEDs 1 to 7 red, the power LED still on or already off.
    std::vector<std::string> red_with_power = lit.led;
    ASSERT_EQ(red_with_power.back(), "SetLEDState\t0\t0");
    red_with_power.pop_back();
    quistel::LedBoard last_board, power_board;
    EXPECT_TRUE(
        shows_either(led_, expected_picture(last_board, lit.led, led_size.cx, led_size.cy),
                     expected_picture(power_board, red_with_power, led_size.cx, led_size.cy), 10s));
    EXPECT_EQ(console_->exit_code(), 0u);
    // A module whose display ran stays mapped until the process has gone; its file with it.
    EXPECT_TRUE(wait_until([&] { return module_files(folder_.path()).empty(); }, 5s));
}

// The session's end (logoff, shutdown) as the system tells it: every top-level window of the
// process, hidden ones too, is asked whether the session may end and then told that it ends.
// The console ends in order, as on Ctrl+C: the module files are gone.
TEST_F(ConsoleRun, TheSessionsEndEndsTheConsoleInOrder) {
    check_led_board_ = false;
    find_boards();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(boards_show());
    const std::vector<HWND> windows = top_level_windows_of(console_->process_id());
    for (HWND window : windows) {
        DWORD_PTR may_end = FALSE;
        SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                            kSessionAnswerLimit, &may_end);
        EXPECT_TRUE(may_end) << "a window of the console holds the session";
    }
    for (HWND window : windows) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                            kSessionAnswerLimit, &ignored);
    }
    EXPECT_EQ(console_->exit_code(), kEndedByControlC);
    EXPECT_TRUE(module_files(folder_.path()).empty());
}

// Ctrl+Break reaches a console started in a process group of its own (as a console window's
// Ctrl+Break or a command prompt's reaches the program in it).
TEST_F(ConsoleRun, CtrlBreakEndsTheConsoleInOrder) {
    check_led_board_ = false;
    // The console of this fixture shares this test's group; one of its own is started instead,
    // in a console that this test shares with it (run by ctest, the test has none).
    TearDown();
    const bool own_console = GetConsoleWindow() == nullptr && AllocConsole();
    const fs::path program = WideScratchFolder::programs_folder() / L"lumadex.exe";
    console_ = std::make_unique<Child>(L"\"" + program.wstring() + L"\"", folder_.path().wstring(),
                                       CREATE_NEW_PROCESS_GROUP);
    ASSERT_TRUE(console_->started());
    find_boards();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(boards_show());
    const bool sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, console_->process_id());
    const DWORD error = GetLastError();
    if (sent) {
        EXPECT_EQ(console_->exit_code(), kEndedByControlC);
        EXPECT_TRUE(module_files(folder_.path()).empty());
    }
    if (own_console) FreeConsole();
    if (!sent) GTEST_SKIP() << "no console to send Ctrl+Break through (error " << error << ")";
}

// The exit window has no frame, and pressing the mouse on EXIT and letting go elsewhere leaves
// the keyboard where it was: a space typed then is the console's, not a press of EXIT. A whole
// click on EXIT still ends the console.
TEST_F(ConsoleRun, TypingAfterAClickOnTheExitWindowDoesNotPressExit) {
    check_led_board_ = false;
    find_boards();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(boards_show());
    const HWND exit_window = wait_for_window_of(console_->process_id(), L"MainKonsole");
    ASSERT_NE(exit_window, nullptr);
    RECT outer{};
    GetWindowRect(exit_window, &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(outer.right - outer.left, kExitWindowWidth) << "the exit window has a frame";
    EXPECT_EQ(outer.bottom - outer.top, kExitWindowHeight) << "the exit window has a frame";

    const HWND before = GetForegroundWindow();
    const POINT on_exit{kExitWindowWidth / 2, kExitWindowHeight / 2};
    mouse_button_at(on_exit, false);
    mouse_button_at(kAwayFromEveryWindow, true);
    EXPECT_NE(GetForegroundWindow(), exit_window) << "the exit window became the active one";
    EXPECT_EQ(GetForegroundWindow(), before);
    type(" ");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(console_->running()) << "the typed space pressed EXIT";

    mouse_button_at(on_exit, false);
    mouse_button_at(on_exit, true);
    EXPECT_EQ(console_->exit_code(), 0u) << "the click on EXIT did not end the console";
    EXPECT_TRUE(wait_until([&] { return module_files(folder_.path()).empty(); }, 5s));
}

}  // namespace
}  // namespace windows_test

namespace windows_test {
namespace {

TEST(Lumadex, HelpSpeaksOfHiddenFilesAndTheDesktopsKeyboard) {
    Child help(L"lumadex.exe --help");
    ASSERT_TRUE(help.started());
    const std::string text = help.rest_of_output();
    EXPECT_NE(text.find("versteckte Dateien"), std::string::npos) << text;
    EXPECT_NE(text.find("Tastatur des ganzen Desktops"), std::string::npos) << text;
    EXPECT_EQ(text.find("X-Bildschirm"), std::string::npos) << text;
    EXPECT_EQ(help.exit_code(), 0u);
}

// A current folder where nobody may create a file, the administrator neither (the tests may
// run as root, whom Wine lets write anywhere else): the process table of the Linux side.
TEST(Lumadex, AFolderWithoutWritingGivesTheFatalErrorBoxAndEndsAfterOk) {
    const std::wstring locked = L"Z:\\proc";
    const HANDLE probe = CreateFileW((locked + L"\\probe").c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        DeleteFileW((locked + L"\\probe").c_str());
        GTEST_SKIP() << "files can be created in " << platform::narrow(locked);
    }
    const fs::path program = WideScratchFolder::programs_folder() / L"lumadex.exe";
    Child console(L"\"" + program.wstring() + L"\"", locked);
    ASSERT_TRUE(console.started());
    const HWND box = wait_for_window_of(console.process_id(), kFatalErrorCaption);
    ASSERT_NE(box, nullptr) << "no box";
    wait_until([&] { return !box_text(box).empty(); });
    EXPECT_EQ(box_text(box), platform::widen(lumadex::texts::kPelmoraLoadError));
    EXPECT_TRUE(console.running()) << "the console waits for OK";
    EXPECT_EQ(wait_for_window_of(console.process_id(), kLcdTitle, 0ms), nullptr);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(console.exit_code(), 0u);
}

}  // namespace
}  // namespace windows_test
