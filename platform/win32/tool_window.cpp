// The fixed-layout tool window and message boxes with native Windows controls: push buttons,
// edit fields, a track bar, a progress bar, labels, check boxes and drop-down lists, placed
// from the same control table as on Linux. The controls and boxes are made inside the library's
// own manifest (activation_context.h): common controls of version 6 in any host.
#include "platform/window/tool_window.h"

#include <windows.h>
// The other Windows headers build on windows.h.
#include <commctrl.h>
#include <windowsx.h>

#include <memory>
#include <vector>

#include "platform/win32/activation_context.h"
#include "platform/win32/program_icon.h"
#include "platform/win32/served_tool_window.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_class.h"

namespace platform {
namespace {

constexpr wchar_t kClassName[] = L"VantrelToolWindow";
constexpr DWORD kFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kBorderlessStyle = WS_POPUP;
constexpr int kFirstControlId = 1000;
// The subclass of the push buttons of a window that never takes the focus.
constexpr UINT_PTR kFocuslessButton = 1;

// Whether a message that reached the window is one of the user's own doings (the console then
// refreshes its status), rather than the window's housekeeping.
bool is_user_event(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

// What a drop-down list tells its window of (WM_COMMAND's notification codes).
bool is_list_event(int code, bool every_event) {
    if (code == CBN_SELCHANGE) return true;
    if (!every_event) return false;
    switch (code) {
        case CBN_SETFOCUS:
        case CBN_KILLFOCUS:
        case CBN_DROPDOWN:
        case CBN_CLOSEUP:
        case CBN_SELENDOK:
        case CBN_SELENDCANCEL:
        case CBN_DBLCLK:
            return true;
        default:
            return false;
    }
}

// A push button pressed by the mouse alone. The system's button takes the keyboard's focus on
// a press, which makes its window the active one; here it is captured and drawn pushed
// instead, and a release over it is the click the button's window hears.
LRESULT CALLBACK focusless_button(HWND button, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                  DWORD_PTR) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetCapture(button);
            SendMessageW(button, BM_SETSTATE, TRUE, 0);
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == button) {
                RECT inside{};
                GetClientRect(button, &inside);
                const POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
                SendMessageW(button, BM_SETSTATE, PtInRect(&inside, at), 0);
            }
            return 0;
        case WM_LBUTTONUP: {
            if (GetCapture() != button) return 0;
            RECT inside{};
            GetClientRect(button, &inside);
            const POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            ReleaseCapture();  // WM_CAPTURECHANGED draws it raised again
            if (PtInRect(&inside, at))
                SendMessageW(GetParent(button), WM_COMMAND,
                             MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                             reinterpret_cast<LPARAM>(button));
            return 0;
        }
        case WM_CAPTURECHANGED:
            SendMessageW(button, BM_SETSTATE, FALSE, 0);
            return 0;
        case WM_NCDESTROY:
            RemoveWindowSubclass(button, focusless_button, kFocuslessButton);
            break;
        default:
            break;
    }
    return DefSubclassProc(button, message, w, l);
}

class ToolWindow final : public ServedToolWindow {
  public:
    ToolWindow(const ToolWindowLayout& layout, ToolWindowHandler& handler,
               const ServedWindowOptions& options = {})
        : handler_(handler), options_(options), never_focused_(layout.never_focused) {
        const OwnManifestScope manifest;
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);

        const DWORD style = layout.borderless
                                ? kBorderlessStyle
                                : kFrameStyle | (options.minimize_box ? WS_MINIMIZEBOX : 0);
        const DWORD ex_style = layout.never_focused ? WS_EX_NOACTIVATE : 0;
        RECT outer{0, 0, layout.width, layout.height};
        AdjustWindowRectEx(&outer, style, FALSE, ex_style);
        window_ =
            CreateWindowExW(ex_style, kClassName, widen(layout.title).c_str(), style, layout.x,
                            layout.y, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                            nullptr, class_.instance(), this);
        if (!window_) return;
        put_program_icons(window_);
        const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
        for (const ControlPlace& control : layout.controls) {
            HWND made = add_control(control, static_cast<int>(controls_.size()));
            SendMessageW(made, WM_SETFONT, font, FALSE);
            controls_.push_back(made);
            if (never_focused_ && control.kind == ControlKind::Button)
                SetWindowSubclass(made, focusless_button, kFocuslessButton, 0);
        }
        ShowWindow(window_, never_focused_ ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL);
        UpdateWindow(window_);
    }

    ~ToolWindow() override {
        if (window_) DestroyWindow(window_);
    }

    HWND handle() const { return window_; }

    std::string text(int control) const override {
        HWND c = at(control);
        if (!c) return {};
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(c)) + 1, L'\0');
        text.resize(
            static_cast<size_t>(GetWindowTextW(c, text.data(), static_cast<int>(text.size()))));
        return narrow(text);
    }
    void set_text(int control, std::string_view text) override {
        // An unchanged text is left alone: the field does not flicker at every event.
        if (HWND c = at(control); c && this->text(control) != text)
            SetWindowTextW(c, widen(text).c_str());
    }
    int value(int control) const override {
        HWND c = at(control);
        if (!c) return 0;
        if (kinds_[control] == ControlKind::Slider)
            return static_cast<int>(SendMessageW(c, TBM_GETPOS, 0, 0));
        if (kinds_[control] == ControlKind::ProgressBar)
            return static_cast<int>(SendMessageW(c, PBM_GETPOS, 0, 0));
        return 0;
    }
    void set_value(int control, int value) override {
        HWND c = at(control);
        if (!c) return;
        if (kinds_[control] == ControlKind::Slider) SendMessageW(c, TBM_SETPOS, TRUE, value);
        if (kinds_[control] == ControlKind::ProgressBar) SendMessageW(c, PBM_SETPOS, value, 0);
    }

    void serve_one(std::optional<std::chrono::milliseconds> longest) override {
        MSG message;
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            const DWORD wait = longest ? static_cast<DWORD>(longest->count()) : INFINITE;
            MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return;
        }
        if (message.message == WM_QUIT) {
            // The thread is asked to end: the window's owner hears it as the close box, and
            // the request stays for the loops outside this one.
            PostQuitMessage(static_cast<int>(message.wParam));
            handler_.close_clicked();
            return;
        }
        dispatch(message);
    }

    void add_item(int control, std::string_view text) override {
        HWND c = at(control);
        if (!c || kinds_[control] != ControlKind::DropDownList) return;
        SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(text).c_str()));
        SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }

    int chosen(int control) const override {
        HWND c = at(control);
        if (!c || kinds_[control] != ControlKind::DropDownList) return -1;
        return static_cast<int>(SendMessageW(c, CB_GETCURSEL, 0, 0));
    }

    std::uintptr_t native_id() const override { return reinterpret_cast<std::uintptr_t>(window_); }

    // Serves the window until the handler has finished. A WM_QUIT ends this loop too and is
    // posted again with its code, as every inner loop does, so the host's own loop ends as well.
    void serve() {
        MSG message;
        while (!handler_.finished()) {
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            if (got <= 0) break;
            dispatch(message);
        }
    }

  private:
    // Hands one message to its window; what the user did that used no control is the
    // handler's other event.
    void dispatch(MSG& message) {
        control_used_ = false;
        const bool ours = message.hwnd == window_ || IsChild(window_, message.hwnd);
        if (!IsDialogMessageW(window_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (ours && !control_used_ && is_user_event(message.message) && !handler_.finished())
            handler_.other_event(*this);
    }

    HWND at(int control) const {
        return control >= 0 && control < static_cast<int>(controls_.size()) ? controls_[control]
                                                                            : nullptr;
    }

    HWND add_control(const ControlPlace& c, int index) {
        const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + index));
        const std::wstring text = widen(c.text ? c.text : "");
        kinds_.push_back(c.kind);
        auto make = [&](const wchar_t* window_class, DWORD style, DWORD ex_style,
                        const wchar_t* label) {
            return CreateWindowExW(ex_style, window_class, label, WS_CHILD | WS_VISIBLE | style,
                                   c.x, c.y, c.width, c.height, window_, id, class_.instance(),
                                   nullptr);
        };
        switch (c.kind) {
            case ControlKind::Button:
                return make(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, text.c_str());
            case ControlKind::TextEntry:
                return make(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, text.c_str());
            case ControlKind::Slider: {
                HWND slider = make(TRACKBAR_CLASSW, WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, 0, L"");
                SendMessageW(slider, TBM_SETRANGEMIN, FALSE, c.minimum);
                SendMessageW(slider, TBM_SETRANGEMAX, FALSE, c.maximum);
                SendMessageW(slider, TBM_SETPOS, TRUE, c.initial);
                return slider;
            }
            case ControlKind::ProgressBar: {
                HWND bar = make(PROGRESS_CLASSW, 0, 0, L"");
                SendMessageW(bar, PBM_SETRANGE32, c.minimum, c.maximum);
                SendMessageW(bar, PBM_SETPOS, c.initial, 0);
                return bar;
            }
            case ControlKind::Label:
                return make(L"STATIC", SS_LEFT, 0, text.c_str());
            case ControlKind::CheckBox:
                return make(L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, text.c_str());
            case ControlKind::DropDownList: {
                // A drop-down list's height is its place's and the list's below it together.
                HWND list = make(L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, L"");
                if (options_.list_drop_height > 0)
                    SetWindowPos(list, nullptr, 0, 0, c.width, c.height + options_.list_drop_height,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                return list;
            }
        }
        return nullptr;
    }

    void used(int control) {
        control_used_ = true;
        handler_.control_used(control, *this);
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_NCCREATE) {
            auto* self =
                static_cast<ToolWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<ToolWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self) return DefWindowProcW(window, message, w, l);
        switch (message) {
            case WM_COMMAND: {
                const int control = LOWORD(w) - kFirstControlId;
                if (control < 0 || control >= static_cast<int>(self->controls_.size())) break;
                const int code = HIWORD(w);
                // A button's or check box's click, a choice in a list; an edit field counts
                // as used when the user leaves it.
                const ControlKind kind = self->kinds_[control];
                if (((kind == ControlKind::Button || kind == ControlKind::CheckBox) &&
                     code == BN_CLICKED) ||
                    (kind == ControlKind::TextEntry && code == EN_KILLFOCUS) ||
                    (kind == ControlKind::DropDownList &&
                     is_list_event(code, self->options_.every_list_event)))
                    self->used(control);
                return 0;
            }
            case WM_HSCROLL: {
                // Every move of the track bar's thumb; the end of a drag is no new value.
                if (LOWORD(w) == TB_ENDTRACK) return 0;
                const auto slider = reinterpret_cast<HWND>(l);
                for (size_t i = 0; i < self->controls_.size(); ++i)
                    if (self->controls_[i] == slider) self->used(static_cast<int>(i));
                return 0;
            }
            case WM_MOUSEACTIVATE:
                // A click reaches the control without making the window the active one.
                if (self->never_focused_) return MA_NOACTIVATE;
                break;
            case WM_CLOSE:
                self->control_used_ = true;
                self->handler_.close_clicked();
                return 0;
            default:
                break;
        }
        return DefWindowProcW(window, message, w, l);
    }

    ToolWindowHandler& handler_;
    ServedWindowOptions options_;
    bool never_focused_;
    WindowClass class_{kClassName, procedure, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)};
    HWND window_ = nullptr;
    std::vector<HWND> controls_;
    std::vector<ControlKind> kinds_;
    bool control_used_ = false;
};

class ShownWindow final : public ShownToolWindow {
  public:
    explicit ShownWindow(const ToolWindowLayout& layout) : window_(layout, no_handler_) {}

  private:
    NoHandler no_handler_;
    ToolWindow window_;
};

UINT box_icon(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Error:
            return MB_ICONERROR;
        case BoxIcon::Information:
            return MB_ICONINFORMATION;
        case BoxIcon::NoIcon:
            return 0;
    }
    return 0;
}

class Win32Toolkit final : public ToolWindowToolkit {
  public:
    bool available() override { return true; }

    void message_box(std::string_view caption, std::string_view text, BoxIcon icon) override {
        platform::message_box(std::string(caption), std::string(text), icon);
    }

    std::unique_ptr<ShownToolWindow> show(const ToolWindowLayout& layout) override {
        return std::make_unique<ShownWindow>(layout);
    }

    void run(const ToolWindowLayout& layout, ToolWindowHandler& handler) override {
        ToolWindow window(layout, handler);
        if (window.handle()) window.serve();
    }
};

}  // namespace

// A modal box holds the thread's other windows (task-modal); a modeless one leaves them be.
void message_box(const std::string& caption, const std::string& text, BoxIcon icon,
                 BoxModality modality) {
    const UINT hold = modality == BoxModality::Modal ? MB_TASKMODAL : 0;
    const OwnManifestScope manifest;
    MessageBoxW(nullptr, widen(text).c_str(), widen(caption).c_str(),
                MB_OK | hold | box_icon(icon));
}

std::unique_ptr<ServedToolWindow> open_served_tool_window(const ToolWindowLayout& layout,
                                                          ToolWindowHandler& handler,
                                                          const ServedWindowOptions& options) {
    auto window = std::make_unique<ToolWindow>(layout, handler, options);
    if (!window->handle()) return nullptr;
    return window;
}

ToolWindowToolkit& platform_toolkit() {
    static Win32Toolkit toolkit;
    return toolkit;
}

}  // namespace platform
