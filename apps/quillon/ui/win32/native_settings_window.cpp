/*
 * Builds the settings window as an owned pop-up with a title bar. Its controls come from the
 * kSettingsControls table, are filled from the given values and shown at once. Each control's
 * child identifier is its table index plus one, the number that control(), checked() and the
 * settings_control constants use. Clicks reach handle: Ok applies then closes, Apply only applies,
 * Cancel and the close box only close, and the browse buttons fill a path field from a file
 * requester. handle never destroys the window itself; closing goes through the owner's callback,
 * and the owner routes queued messages through dialog_message for dialog keys.
 */
#include "apps/quillon/ui/win32/native_settings_window.h"

#include <string>

#include "apps/quillon/drive_paths.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_class.h"
#include "platform/window/file_requester.h"

namespace quillon {

namespace {

namespace sc = settings_control;
using platform::ControlKind;

constexpr wchar_t kClassName[] = L"QuillonSettings";
// A title bar only.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

// Same pattern as the main window: the object from CreateWindowExW's last argument receives every
// message after WM_NCCREATE.
LRESULT CALLBACK settings_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<SettingsWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message != WM_NCCREATE) return self->handle(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

const platform::WindowClass& settings_class() {
    static const platform::WindowClass window_class(kClassName, settings_procedure,
                                                    reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    return window_class;
}

std::wstring window_text(HWND control) {
    // One more character for the terminator, then cut to what was copied; an empty control gives
    // an empty string.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

SettingsWindow::SettingsWindow(HWND owner, int x, int y, const SettingsValues& values,
                               Actions actions)
    : actions_(std::move(actions)) {
    const platform::WindowClass& window_class = settings_class();
    // Grown by the frame, so the client area is exactly kSettingsWidth x kSettingsHeight.
    RECT outer{0, 0, kSettingsWidth, kSettingsHeight};
    AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
    window_ =
        CreateWindowExW(kExStyle, window_class.name(), platform::widen(kSettingsTitle).c_str(),
                        kStyle, x, y, outer.right - outer.left, outer.bottom - outer.top, owner,
                        nullptr, window_class.instance(), this);
    // Without a window, no controls or font are made.
    if (!window_) return;
    font_ = CreateFontW(-kControlFontPixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        FIXED_PITCH | FF_MODERN, L"Courier New");
    for (size_t i = 0; i < kSettingsControls.size(); ++i) {
        const platform::ControlPlace& place = kSettingsControls[i];
        const wchar_t* kind = L"BUTTON";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD ex_style = 0;
        // An auto check box toggles itself on a click, so handle never needs to set it. WS_TABSTOP
        // lets IsDialogMessageW's TAB key stop on that control, and SS_NOPREFIX shows an ampersand
        // as it is.
        switch (place.kind) {
            case ControlKind::Label:
                kind = L"STATIC";
                style |= SS_LEFT | SS_NOPREFIX;
                break;
            case ControlKind::TextEntry:
                kind = L"EDIT";
                style |= WS_TABSTOP | ES_AUTOHSCROLL;
                ex_style = WS_EX_CLIENTEDGE;
                break;
            case ControlKind::CheckBox:
                style |= WS_TABSTOP | BS_AUTOCHECKBOX;
                break;
            default:
                style |= WS_TABSTOP | BS_PUSHBUTTON;
                break;
        }
        // Table entry 0 gets identifier 1, which control(1) maps back to controls_[0].
        const int number = static_cast<int>(i) + 1;
        HWND made = CreateWindowExW(ex_style, kind, platform::widen(place.text).c_str(), style,
                                    place.x, place.y, place.width, place.height, window_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(number)),
                                    window_class.instance(), nullptr);
        SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        controls_[i] = made;
    }

    // The loops run over the value arrays' sizes; each box number comes from the settings_control
    // helpers.
    SetWindowTextW(control(sc::kDebuggerPath), platform::widen(values.debugger_path).c_str());
    SetWindowTextW(control(sc::kCompilerPath), platform::widen(values.compiler_path).c_str());
    for (size_t i = 0; i < values.debugger_windows.size(); ++i)
        set_checked(sc::debugger_window_box(static_cast<int>(i)), values.debugger_windows[i]);
    for (size_t i = 0; i < values.compiler_options.size(); ++i)
        set_checked(sc::compiler_option_box(static_cast<int>(i)), values.compiler_options[i]);
    set_checked(sc::kCallOnStart, values.call_on_start);
    set_checked(sc::kCallOnEnd, values.call_on_end);
    // Shown as soon as it is built; there is no separate show call.
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
}

SettingsWindow::~SettingsWindow() {
    if (window_) {
        // The handler must not reach this object any more.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (font_) DeleteObject(font_);
}

HWND SettingsWindow::control(int number) const {
    // Numbers outside 1..kCount give a null handle.
    return number >= 1 && number <= sc::kCount ? controls_[static_cast<size_t>(number - 1)]
                                               : nullptr;
}

bool SettingsWindow::checked(int number) const {
    return SendMessageW(control(number), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SettingsWindow::set_checked(int number, bool on) {
    SendMessageW(control(number), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Reads back the same controls that the constructor filled, in the same order.
SettingsValues SettingsWindow::values() const {
    SettingsValues values;
    values.debugger_path = platform::narrow(window_text(control(sc::kDebuggerPath)));
    values.compiler_path = platform::narrow(window_text(control(sc::kCompilerPath)));
    for (size_t i = 0; i < values.debugger_windows.size(); ++i)
        values.debugger_windows[i] = checked(sc::debugger_window_box(static_cast<int>(i)));
    for (size_t i = 0; i < values.compiler_options.size(); ++i)
        values.compiler_options[i] = checked(sc::compiler_option_box(static_cast<int>(i)));
    values.call_on_start = checked(sc::kCallOnStart);
    values.call_on_end = checked(sc::kCallOnEnd);
    return values;
}

bool SettingsWindow::dialog_message(MSG& message) {
    // Only a visible window takes dialog keys such as TAB from the owner's queue.
    return window_ && IsWindowVisible(window_) && IsDialogMessageW(window_, &message);
}

LRESULT SettingsWindow::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            // Only button clicks are handled; edit-field notifications fall through.
            if (HIWORD(wparam) != BN_CLICKED) break;
            switch (LOWORD(wparam)) {
                case sc::kDebuggerBrowse:
                case sc::kCompilerBrowse:
                    browse(LOWORD(wparam));
                    return 0;
                case sc::kOk:
                    // Applied before closing, while the controls still hold the values. close()
                    // moves this object into the owner's closed list; it stays alive until the
                    // event is over, and nothing here touches it afterwards.
                    actions_.apply(values());
                    actions_.close();
                    return 0;
                case sc::kCancel:
                    actions_.close();
                    return 0;
                case sc::kApply:
                    actions_.apply(values());
                    return 0;
                default:
                    break;
            }
            break;
        case WM_CLOSE:
            // Acts as Abbrechen and never reaches the IDE's quitting.
            actions_.close();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void SettingsWindow::browse(int button) {
    const bool debugger = button == sc::kDebuggerBrowse;
    HWND field = control(debugger ? sc::kDebuggerPath : sc::kCompilerPath);
    // The field holds the system's words ("C:\..."): the requester starts at the file they
    // name.
    const std::string preset = native_path(platform::narrow(window_text(field)));
    // The filter pairs a shown name with a pattern, so only the one expected file name is listed.
    const std::string chosen =
        platform::ask_file(
            platform::RequesterKind::Open,
            debugger ? "PureBasic - Debugger" : "PureBasic - Compiler", preset,
            debugger ? "PBDebugger.exe|PBDebugger.exe" : "pbcompiler.exe|pbcompiler.exe")
            .value_or("");
    // A cancelled requester empties the field too; the chosen path comes as UTF-8.
    SetWindowTextW(field, platform::widen_path(chosen).c_str());
}

}  // namespace quillon
