// The module's test console on Windows: a host started with "test" loads Pelmora.dll and at its
// first call into it gets the "info" box and the Expanded-Modull-Console with native controls
// in the places of the control table; every control is used through mouse and key input as a
// user would, and Run opens the board window at once, which shows what Send sent.
#include "modules/frame/test_console.h"

#include <gtest/gtest.h>
#include <windows.h>
// The other Windows headers build on windows.h.
#include <commctrl.h>

#include <string>

#include "modules/pelmora/lcd_board.h"
#include "tests/windows/window_probe.h"
#include "tests/windows/wine_child_process.h"

namespace {

using vantrel::ConsoleControl;
using windows_test::Child;
using windows_test::wait_until;

const wchar_t kBoardTitle[] =
    L"Vantrel Emulator v0.0.1 - LCD-Matrix-Board Add-On v0.0.2 Window ( Resizetable )";
// Typed with "°" between the fields, as the console takes them; as the board receives it.
const std::string kTypedCommand =
    "DrawMatrixBox\xB0"
    "10\xB0"
    "10\xB0"
    "20\xB0"
    "20\xB0"
    "1";
const std::string kSentCommand = "DrawMatrixBox\t10\t10\t20\t20\t1";
constexpr int kBoardWidth = 513, kBoardHeight = 257;

HWND wait_for_window(const wchar_t* title) {
    HWND found = nullptr;
    wait_until([&] { return (found = FindWindowW(nullptr, title)) != nullptr; },
               std::chrono::seconds(20));
    return found;
}

// A control's text, asked of its own process.
std::string text_of(HWND control) {
    wchar_t text[512] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000,
                        &length);
    std::string out;
    for (const wchar_t* c = text; *c; ++c) out += static_cast<char>(*c <= 0xFF ? *c : '?');
    return out;
}

std::wstring class_of(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Input as the window system delivers it to a control: the mouse button going down and up at
// a point of its inner area, keys and typed characters. Posted into the control's own queue,
// so each arrives exactly once and in order, whatever the desktop's pointer does meanwhile.
void click(HWND window, int x, int y) {
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

void click_centre(HWND window) {
    RECT inner{};
    GetClientRect(window, &inner);
    click(window, inner.right / 2, inner.bottom / 2);
}

void type(HWND window, const std::string& text) {
    for (unsigned char c : text) PostMessageW(window, WM_CHAR, c, 1);
}

void press(HWND window, WORD virtual_key) {
    PostMessageW(window, WM_KEYDOWN, virtual_key, 1);
    PostMessageW(window, WM_KEYUP, virtual_key, 0xC0000001);
}

// Presses a message box's button and waits until the box has gone.
void close_box(HWND box) {
    HWND button = FindWindowExW(box, nullptr, L"Button", nullptr);
    ASSERT_NE(button, nullptr);
    click_centre(button);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(box); }));
}

std::string box_text(HWND box) {
    for (HWND child = FindWindowExW(box, nullptr, L"Static", nullptr); child;
         child = FindWindowExW(box, child, L"Static", nullptr))
        if (const std::string text = text_of(child); !text.empty()) return text;
    return {};
}

class TestConsole : public ::testing::Test {
  protected:
    HWND control(ConsoleControl which) {
        const auto& place = vantrel::console_window_spec().controls[static_cast<size_t>(which)];
        return ChildWindowFromPointEx(
            console, POINT{place.x + place.width / 2, place.y + place.height / 2}, CWP_ALL);
    }
    std::string field(ConsoleControl which) { return text_of(control(which)); }
    bool field_becomes(ConsoleControl which, const std::string& text) {
        return wait_until([&] { return field(which) == text; });
    }
    void use(ConsoleControl button) { click_centre(control(button)); }
    void fill(ConsoleControl entry, const std::string& text) {
        HWND field = control(entry);
        click_centre(field);
        press(field, VK_END);
        type(field, std::string(40, '\b'));
        type(field, text);
        EXPECT_TRUE(field_becomes(entry, text));
    }

    HWND console = nullptr;
};

TEST_F(TestConsole, EveryControlThroughInput) {
    Child host(L"windows_module_host.exe test Pelmora.dll");
    ASSERT_TRUE(host.started());

    HWND info = wait_for_window(L"info");
    ASSERT_NE(info, nullptr) << "the info box";
    EXPECT_EQ(box_text(info).rfind("LCD-Matrix-Board-Modull v0.0.2.0 for Vantrel Emulator", 0), 0u)
        << box_text(info);
    close_box(info);

    const auto& layout = vantrel::console_window_spec();
    console = wait_for_window(L"Vantrel Emulator - Expanded-Modull-Console");
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(wait_until([&] { return control(ConsoleControl::ResultField) != console; }))
        << "controls made";
    RECT inner{}, outer{};
    GetClientRect(console, &inner);
    GetWindowRect(console, &outer);
    EXPECT_EQ(inner.right, 400);
    EXPECT_EQ(inner.bottom, 200);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    const auto style = GetWindowLongPtrW(console, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";

    // Every control of the table, of its kind, in its place, with its text or range.
    for (size_t i = 0; i < layout.controls.size(); ++i) {
        const auto& place = layout.controls[i];
        HWND c = control(static_cast<ConsoleControl>(i));
        ASSERT_NE(c, console) << "control " << i;
        RECT r{};
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, console, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, place.x) << i;
        EXPECT_EQ(r.top, place.y) << i;
        EXPECT_EQ(r.right - r.left, place.width) << i;
        EXPECT_EQ(r.bottom - r.top, place.height) << i;
        const std::wstring kind = class_of(c);
        switch (place.kind) {
            case platform::ControlKind::Button:
                EXPECT_EQ(kind, L"Button") << i;
                EXPECT_EQ(text_of(c), place.text);
                break;
            case platform::ControlKind::TextEntry:
                EXPECT_EQ(kind, L"Edit") << i;
                break;
            case platform::ControlKind::Slider:
                EXPECT_EQ(kind, TRACKBAR_CLASSW);
                EXPECT_EQ(SendMessageW(c, TBM_GETRANGEMIN, 0, 0), place.minimum);
                EXPECT_EQ(SendMessageW(c, TBM_GETRANGEMAX, 0, 0), place.maximum);
                EXPECT_EQ(SendMessageW(c, TBM_GETPOS, 0, 0), 8);
                break;
            case platform::ControlKind::ProgressBar:
                EXPECT_EQ(kind, PROGRESS_CLASSW);
                break;
            case platform::ControlKind::Label:
            case platform::ControlKind::CheckBox:
            case platform::ControlKind::DropDownList:
                ADD_FAILURE() << "the console has no control of this kind: " << i;
                break;
        }
    }

    use(ConsoleControl::Pause);
    EXPECT_TRUE(field_becomes(ConsoleControl::ResultField, "error")) << "Pause before Run";
    use(ConsoleControl::Run);
    EXPECT_TRUE(field_becomes(ConsoleControl::ResultField, "ready"));
    // The console runs while the host waits in its first call, not in the library's loading,
    // so the display thread begins and its window opens while the console is still up.
    HWND board = wait_for_window(kBoardTitle);
    ASSERT_NE(board, nullptr) << "no board window while the console is open";
    EXPECT_NE(GetWindowThreadProcessId(board, nullptr), GetWindowThreadProcessId(console, nullptr));
    // Any other event of the window refreshes the status field and the progress bar.
    click(console, 200, 125);
    EXPECT_TRUE(
        field_becomes(ConsoleControl::StatusField, "LCD-Matrix-Board-Modull is runing ..."));
    EXPECT_TRUE(wait_until([&] {
        return SendMessageW(control(ConsoleControl::ProgressBar), PBM_GETPOS, 0, 0) == 100;
    }));

    fill(ConsoleControl::CommandField, kTypedCommand);
    use(ConsoleControl::Send);
    EXPECT_TRUE(field_becomes(ConsoleControl::ResultField, ""))
        << "setcommand answers the empty text";
    pelmora::LcdBoard core;
    EXPECT_TRUE(windows_test::shows(
        board, windows_test::expected_picture(core, {kSentCommand}, kBoardWidth, kBoardHeight)));

    use(ConsoleControl::Get);
    use(ConsoleControl::GetPosi);
    EXPECT_TRUE(field_becomes(ConsoleControl::XField, "0"));
    EXPECT_TRUE(field_becomes(ConsoleControl::YField, "250"));
    use(ConsoleControl::GetSize);
    EXPECT_TRUE(field_becomes(ConsoleControl::WidthField, "513"));
    EXPECT_TRUE(field_becomes(ConsoleControl::HeightField, "257"));
    fill(ConsoleControl::XField, "40");
    fill(ConsoleControl::YField, "300");
    use(ConsoleControl::SetPosi);
    EXPECT_TRUE(field_becomes(ConsoleControl::ResultField, "LCD-Matrix-Board is removed ..."));
    use(ConsoleControl::SetSize);
    EXPECT_TRUE(
        field_becomes(ConsoleControl::ResultField, "LCD-Matrix-Board-Modull cannot resize ..."));

    // The slider: a click beside the thumb pages it on, and priority answers the 8 that Run
    // set; one step with the keyboard answers the value the page set.
    HWND slider = control(ConsoleControl::PrioritySlider);
    auto slider_at = [&] { return static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0)); };
    RECT track{};
    GetClientRect(slider, &track);
    click(slider, track.right - 20, track.bottom / 2);  // far right of the thumb at 8
    EXPECT_TRUE(wait_until([&] { return slider_at() > 8; }))
        << slider_at() << " " << field(ConsoleControl::ResultField);
    EXPECT_TRUE(field_becomes(ConsoleControl::ResultField, "8"));
    const int paged = slider_at();
    press(slider, VK_RIGHT);
    EXPECT_TRUE(wait_until([&] { return slider_at() == paged + 1; })) << slider_at();
    EXPECT_TRUE(field_becomes(ConsoleControl::ResultField, std::to_string(paged == 16  ? 16
                                                                          : paged < 16 ? 8
                                                                                       : 24)));

    use(ConsoleControl::Pause);
    EXPECT_TRUE(
        field_becomes(ConsoleControl::ResultField, "LCD-Matrix-Board-Modull is paused ..."));
    use(ConsoleControl::Resume);
    EXPECT_TRUE(
        field_becomes(ConsoleControl::ResultField, "LCD-Matrix-Board-Modull is resumed ..."));

    // Exit stops the board, says so in a box, and the host's first call is answered.
    use(ConsoleControl::Exit);
    HWND exiting = wait_for_window(L"Program exiting ...");
    ASSERT_NE(exiting, nullptr);
    EXPECT_EQ(box_text(exiting), "LCD-Matrix-Board-Modull is closed ...");
    close_box(exiting);
    EXPECT_FALSE(IsWindow(board)) << "Exit stopped the display";
    EXPECT_EQ(host.read_line(), "loaded LCD-Matrix-Board-Modull is stoped ...");
    EXPECT_EQ(host.read_line(), "timer answered yes")
        << "the host's own calls from its timer, while the console ran";
    EXPECT_EQ(host.read_line(), "unloaded");
    EXPECT_EQ(host.exit_code(), 0u);
    EXPECT_EQ(FindWindowW(nullptr, L"Vantrel Emulator - Expanded-Modull-Console"), nullptr);
}

}  // namespace
