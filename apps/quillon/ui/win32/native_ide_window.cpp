/*
 * Builds and runs the IDE's main window from the system's controls. build creates the frame at the
 * stored client size and fills the menu bar and tool bar from the shared tables, with pictures
 * from MenuBitmaps. It then adds the two-part status bar and a plain-text rich-edit editor, and
 * lays them out. The window procedure hands every message after WM_NCCREATE to handle, which turns
 * menu and tool bar commands into Ide::command calls and leaves closing to the IDE. Text crosses
 * between the IDE's LF lines and the control's CR paragraphs through lf_lines and cr_lines.
 * dispatch_messages pumps the queue and gives an open settings window its dialog keys first; a
 * closed settings window waits in closed_settings_ until after_event frees it.
 */
#include "apps/quillon/ui/win32/native_ide_window.h"

// After windows.h, which they build on.
#include <commctrl.h>
#include <richedit.h>

#include "apps/quillon/settings_controls.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_class.h"
#include "platform/window/file_requester.h"
#include "platform/window/message_box.h"

namespace quillon {

namespace {

constexpr wchar_t kClassName[] = L"QuillonMain";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;
constexpr int kPictureSide = 16;
// The editor's font: Courier, 10 points, as the Linux editor shows it.
constexpr int kEditorFontPixels = 13;
// The rich-edit control holds as much text as memory allows, not its default 32 K.
constexpr LPARAM kEditorLimit = 0x7FFFFFFF;
// A window has settled once no message came for kQuietMs, or after kSettleLimitMs at most.
constexpr DWORD kQuietMs = 100;
constexpr ULONGLONG kSettleLimitMs = 1000;

// WM_NCCREATE carries the this pointer given to CreateWindowExW, which is stored in the user data.
// Later messages go to that object, while messages before it, and any after the destructor zeroes
// the user data, fall through to DefWindowProcW.
LRESULT CALLBACK main_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<IdeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // WM_NCCREATE itself still goes to DefWindowProcW, whose TRUE lets the creation go on.
    if (self && message != WM_NCCREATE) return self->handle(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

// Registered once, on first use; a class brush takes a system colour index plus one.
const platform::WindowClass& main_class() {
    static const platform::WindowClass window_class(kClassName, main_procedure,
                                                    reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    return window_class;
}

// The frame's share of the outer size: what lies around the client area and the menu bar.
RECT frame_margins() {
    // An empty rectangle grown by the frame: left and top come out negative, so right - left and
    // bottom - top are the frame's whole width and height, for instance -8..8 and -31..8 give 16
    // and 39.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    return frame;
}

// The rich-edit control's line breaks (CR, or CR LF as some read it back) as LF alone.
std::string lf_lines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Every line break as the CR that ends a paragraph of the rich-edit control.
std::string cr_lines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\n' ? '\r' : text[i];
    }
    return out;
}

}  // namespace

IdeWindow::IdeWindow() {
    // The tool bar and status bar classes must be registered before build creates those controls.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

IdeWindow::~IdeWindow() {
    // Settings windows go first, while their owner window still exists; zeroing the user data
    // keeps the messages raised by DestroyWindow away from this half-destroyed object.
    settings_.reset();
    closed_settings_.clear();
    if (window_) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    // The font and the rich-edit library are freed only after DestroyWindow has taken down the
    // editor that uses them.
    if (editor_font_) DeleteObject(editor_font_);
    if (rich_edit_library_) FreeLibrary(rich_edit_library_);
}

void IdeWindow::build(Ide& ide, const IdeSettings& settings) {
    // ide_ and pictures_ are set before the window exists, since creation already sends messages
    // to handle and the menu and tool bar need the pictures.
    ide_ = &ide;
    pictures_ = std::make_unique<MenuBitmaps>();
    // The stored size is the client size; the frame is added to it, and a zero or negative stored
    // value becomes 1.
    const int w = std::max(static_cast<int>(settings.number(Pref::MainW)), 1);
    const int h = std::max(static_cast<int>(settings.number(Pref::MainH)), 1);
    const RECT frame = frame_margins();
    const platform::WindowClass& window_class = main_class();
    window_ = CreateWindowExW(
        kExStyle, window_class.name(), L"", kStyle, static_cast<int>(settings.number(Pref::MainX)),
        static_cast<int>(settings.number(Pref::MainY)), w + frame.right - frame.left,
        h + frame.bottom - frame.top, nullptr, nullptr, window_class.instance(), this);
    // The window has to exist first: SetMenu and every child control need window_. lay_out returns
    // early until the tool bar, status bar and editor all exist.
    set_title("Quillon v1.00");
    build_menu();
    build_tool_bar();

    status_bar_ = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                  window_, nullptr, window_class.instance(), nullptr);
    // The left part ends kLeftStatusWidth pixels in; -1 stretches the right part to the window's
    // edge.
    const int parts[kStatusParts] = {kLeftStatusWidth, -1};
    SendMessageW(status_bar_, SB_SETPARTS, kStatusParts, reinterpret_cast<LPARAM>(parts));

    // Loading Msftedit.dll registers MSFTEDIT_CLASS, so it must come before the editor is created.
    rich_edit_library_ = LoadLibraryW(L"Msftedit.dll");
    editor_ = CreateWindowExW(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                  ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
                              0, 0, 0, 0, window_, nullptr, window_class.instance(), nullptr);
    // Plain text: one font, no formatting kept or pasted.
    SendMessageW(editor_, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    SendMessageW(editor_, EM_EXLIMITTEXT, 0, kEditorLimit);
    // A negative height asks for a 13-pixel character height rather than a 13-pixel cell.
    editor_font_ = CreateFontW(-kEditorFontPixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
    SendMessageW(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(editor_font_), FALSE);
    lay_out();
    update_caret_status();
}

void IdeWindow::build_menu() {
    // kMenuTable is flat: an entry with a menu name opens a new popup, and it and the entries
    // after it go into that popup, so the table's first entry must name a menu.
    menu_ = CreateMenu();
    HMENU popup = nullptr;
    for (const MenuEntry& entry : kMenuTable) {
        if (entry.menu) {
            popup = CreatePopupMenu();
            AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                        platform::widen(entry.menu).c_str());
        }
        if (entry.item == Item::Separator) {
            AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        // A TAB puts the key label in the menu's right column.
        std::string text = entry.text;
        if (entry.key_label) text += std::string("\t") + entry.key_label;
        // The menu item and the tool bar button share this identifier, so handle treats both
        // alike.
        const int id = command_id(entry.item);
        AppendMenuW(popup, MF_STRING | (entry.enabled ? MF_ENABLED : MF_GRAYED),
                    static_cast<UINT_PTR>(id), platform::widen(text).c_str());
        const int number = item_number(entry.item);
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_BITMAP;
        // The picture follows the item's enabled state at build time; a picture that did not
        // decode gives a null bitmap and the item shows none.
        info.hbmpItem = entry.enabled ? pictures_->bitmap(number) : pictures_->greyed(number);
        SetMenuItemInfoW(popup, static_cast<UINT>(id), FALSE, &info);
    }
    SetMenu(window_, menu_);
}

void IdeWindow::build_tool_bar() {
    const platform::WindowClass& window_class = main_class();
    tool_bar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP,
                                0, 0, 0, 0, window_, nullptr, window_class.instance(), nullptr);
    // TB_BUTTONSTRUCTSIZE must come before any button is added.
    SendMessageW(tool_bar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(tool_bar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(kPictureSide, kPictureSide));
    SendMessageW(tool_bar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures_->images()));
    SendMessageW(tool_bar_, TB_SETDISABLEDIMAGELIST, 0,
                 reinterpret_cast<LPARAM>(pictures_->greyed_images()));
    std::vector<TBBUTTON> buttons;
    // Sized for every item and not resized later, since the tool tip control keeps pointers into
    // these strings.
    tips_.assign(kItemCount, std::wstring());
    for (const ToolEntry& tool : kToolBar) {
        TBBUTTON button{};
        if (tool.button == Item::Separator) {
            button.fsStyle = BTNS_SEP;
        } else {
            // A button's image index is its item number, the same index as in both MenuBitmaps
            // lists; the greyed list is drawn for disabled buttons.
            button.iBitmap = item_number(tool.button);
            button.idCommand = command_id(tool.button);
            button.fsState = tool.enabled ? TBSTATE_ENABLED : 0;
            button.fsStyle = BTNS_BUTTON;
            tips_[static_cast<size_t>(item_number(tool.button))] = platform::widen(tool.tip);
        }
        buttons.push_back(button);
    }
    SendMessageW(tool_bar_, TB_ADDBUTTONSW, buttons.size(),
                 reinterpret_cast<LPARAM>(buttons.data()));
    // The tips as the buttons' tools' own texts, so the tool tip control holds them.
    HWND tips = reinterpret_cast<HWND>(SendMessageW(tool_bar_, TB_GETTOOLTIPS, 0, 0));
    for (const ToolEntry& tool : kToolBar) {
        // Without a tool tip control there is nothing to update.
        if (tool.button == Item::Separator || !tips) continue;
        TOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = tool_bar_;
        info.uId = static_cast<UINT_PTR>(command_id(tool.button));
        info.lpszText = tips_[static_cast<size_t>(item_number(tool.button))].data();
        SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    }
    // Sizes the bar's height to its buttons, which lay_out then reads.
    SendMessageW(tool_bar_, TB_AUTOSIZE, 0, 0);
}

// For a client area 600 high, a tool bar 28 high and a status bar 22 high, the editor goes to y =
// 28 with height 600 - 22 - 28 = 550; a window too small for both bars gives height 0.
void IdeWindow::lay_out() {
    if (!tool_bar_ || !status_bar_ || !editor_) return;
    SendMessageW(tool_bar_, TB_AUTOSIZE, 0, 0);
    // The status bar places itself along its parent's bottom when it gets WM_SIZE.
    SendMessageW(status_bar_, WM_SIZE, 0, 0);
    RECT client{}, tools{}, status{};
    GetClientRect(window_, &client);
    GetWindowRect(tool_bar_, &tools);
    GetWindowRect(status_bar_, &status);
    const int top = tools.bottom - tools.top;
    const int bottom = client.bottom - (status.bottom - status.top);
    MoveWindow(editor_, 0, top, client.right, std::max(bottom - top, 0), TRUE);
}

LRESULT IdeWindow::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE:
            lay_out();
            return 0;
        case WM_SETFOCUS:
            // Keyboard focus given to the frame is passed on to the editor.
            if (editor_) SetFocus(editor_);
            return 0;
        case WM_CLOSE:
            // Alt+F4 and the close box ask the IDE to quit; it decides.
            if (ide_) ide_->request_quit();
            // Returning without DefWindowProcW keeps the window from being destroyed here.
            return 0;
        case WM_COMMAND: {
            // Identifier 1003, for instance, is item number 3.
            const int number = LOWORD(wparam) - kCommandBase;
            // From the menu (no control) or a tool bar button.
            const bool from_bar = lparam == 0 || reinterpret_cast<HWND>(lparam) == tool_bar_;
            if (from_bar && number >= 0 && number < kItemCount && ide_) {
                ide_->command(item_of_number(number));
                return 0;
            }
            // Notifications from the editor and other child controls fall through to
            // DefWindowProcW.
            break;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lparam);
            // The tool tip asks for its text with the button's command identifier as idFrom.
            if (header->code == TTN_GETDISPINFOW) {
                auto* info = reinterpret_cast<NMTTDISPINFOW*>(lparam);
                const int number = static_cast<int>(header->idFrom) - kCommandBase;
                if (number >= 0 && number < kItemCount)
                    info->lpszText = tips_[static_cast<size_t>(number)].data();
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool IdeWindow::dispatch_messages() {
    MSG message;
    // PeekMessageW does not wait: the loop ends as soon as the queue is empty.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Put back so that the caller's own loop also sees the quit.
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (settings_ && settings_->dialog_message(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

void IdeWindow::show(int64_t state) {
    if (state == kStateMinimized) {
        ShowWindow(window_, SW_SHOWMINIMIZED);
        return;
    }
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // Maximized only once shown and settled at its normal place: under Wine without a window
    // manager, a window that first appears maximized keeps that state on the display side and
    // cannot be restored any more, and one maximized before the display has answered its
    // showing is put back to its normal size by that answer.
    if (state == kStateMaximized) {
        settle();
        ShowWindow(window_, SW_MAXIMIZE);
    }
    // Reached for the normal and maximized states; a minimized start leaves focus alone.
    SetFocus(editor_);
}

void IdeWindow::settle() {
    // While messages keep coming every 50 ms, the loop runs until the 1000 ms cap; a 100 ms gap
    // with no input ends it at once.
    const ULONGLONG end = GetTickCount64() + kSettleLimitMs;
    while (GetTickCount64() < end) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, kQuietMs, QS_ALLINPUT) == WAIT_TIMEOUT)
            break;
        dispatch_messages();
    }
}

void IdeWindow::after_event() {
    // The event may have run inside a settings window's own handler, so that window is freed only
    // now that the handling is over.
    closed_settings_.clear();
    update_caret_status();
}

void IdeWindow::update_caret_status() {
    CHARRANGE selection{};
    // Negative positions are clamped to 0 before they are passed to caret_status.
    SendMessageW(editor_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // Each line break is one character of the control, as LF is one of the text.
    const std::string status =
        caret_status(editor_text(), static_cast<size_t>(std::max<LONG>(selection.cpMin, 0)),
                     static_cast<size_t>(std::max<LONG>(selection.cpMax, 0)));
    // The TAB centres the text in its part.
    const std::wstring shown = L"\t" + platform::widen(status);
    // An unchanged text is not set again, so the part is not redrawn.
    if (shown == platform::widen(status_text(0))) return;
    SendMessageW(status_bar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(shown.c_str()));
}

std::string IdeWindow::status_text(int part) const {
    // The low word is the length in characters; the buffer gets one more for the terminator and is
    // then cut to the length.
    const LRESULT length = SendMessageW(status_bar_, SB_GETTEXTLENGTHW, part, 0);
    std::wstring text(static_cast<size_t>(LOWORD(length)) + 1, L'\0');
    SendMessageW(status_bar_, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(LOWORD(length)));
    return platform::narrow(text);
}

std::string IdeWindow::left_status() const {
    std::string text = status_text(0);
    // Drops the TAB that update_caret_status puts in front.
    return !text.empty() && text.front() == '\t' ? text.substr(1) : text;
}

std::string IdeWindow::right_status() const {
    return status_text(1);
}

void IdeWindow::geometry(int& x, int& y, int& w, int& h) const {
    RECT outer{};
    GetWindowRect(window_, &outer);
    const RECT frame = frame_margins();
    x = outer.left;
    y = outer.top;
    // The inverse of build's sizing: an outer 816 x 639 with a 16 x 39 frame gives 800 x 600,
    // which build turns back into the same outer size.
    w = (outer.right - outer.left) - (frame.right - frame.left);
    h = (outer.bottom - outer.top) - (frame.bottom - frame.top);
}

void IdeWindow::watch_answers(platform::Waitable answers) {
    // kNoWaitable becomes a null handle; any other value is taken as an event handle.
    answer_event_ = answers == platform::kNoWaitable ? nullptr : reinterpret_cast<HANDLE>(answers);
}

void IdeWindow::close_all() {
    watch_answers(platform::kNoWaitable);
    settings_.reset();
    closed_settings_.clear();
    // Only hidden here; the window is destroyed by the destructor.
    if (window_) ShowWindow(window_, SW_HIDE);
}

std::string IdeWindow::editor_text() {
    // One more character for the terminator; the string is then cut to what GetWindowTextW copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(editor_)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(editor_, text.data(), static_cast<int>(text.size()))));
    return lf_lines(platform::narrow(text));
}

void IdeWindow::set_editor_text(const std::string& text) {
    SetWindowTextW(editor_, platform::widen(cr_lines(text)).c_str());
    CHARRANGE start{0, 0};
    // After new text, the caret goes to the start.
    SendMessageW(editor_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
}

void IdeWindow::set_title(const std::string& title) {
    SetWindowTextW(window_, platform::widen(title).c_str());
}

void IdeWindow::set_compiler_status(const std::string& text) {
    SendMessageW(status_bar_, SB_SETTEXTW, 1,
                 reinterpret_cast<LPARAM>(platform::widen(text).c_str()));
}

void IdeWindow::show_box(const std::string& caption, const std::string& text, BoxKind kind) {
    // Kinds other than Error and Information show no icon.
    const platform::BoxIcon icon = kind == BoxKind::Error         ? platform::BoxIcon::Error
                                   : kind == BoxKind::Information ? platform::BoxIcon::Information
                                                                  : platform::BoxIcon::NoIcon;
    platform::message_box(caption, text, icon);
}

std::string IdeWindow::open_requester(const std::string& title, const std::string& preset,
                                      const std::string& pattern) {
    // A cancelled requester gives the empty string.
    return platform::ask_file(platform::RequesterKind::Open, title, preset, pattern).value_or("");
}

std::string IdeWindow::save_requester(const std::string& title, const std::string& preset,
                                      const std::string& pattern) {
    return platform::ask_file(platform::RequesterKind::Save, title, preset, pattern).value_or("");
}

void IdeWindow::show_check_mark(Item item, bool on) {
    CheckMenuItem(menu_, static_cast<UINT>(command_id(item)),
                  MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void IdeWindow::show_pressed(Item button, bool on) {
    SendMessageW(tool_bar_, TB_CHECKBUTTON, static_cast<WPARAM>(command_id(button)),
                 MAKELPARAM(on ? TRUE : FALSE, 0));
}

bool IdeWindow::tool_pressed(Item button) const {
    return SendMessageW(tool_bar_, TB_ISBUTTONCHECKED, static_cast<WPARAM>(command_id(button)), 0) >
           0;
}

int64_t IdeWindow::window_state() {
    // A hidden window, before show or after close_all, reports the normal state.
    if (!IsWindowVisible(window_)) return kStateNormal;
    if (IsIconic(window_)) return kStateMinimized;
    if (IsZoomed(window_)) return kStateMaximized;
    return kStateNormal;
}

void IdeWindow::set_window_state(int64_t state) {
    // While the window is hidden nothing changes; show applies the stored state.
    if (!IsWindowVisible(window_)) return;
    if (state == kStateMinimized) {
        ShowWindow(window_, SW_MINIMIZE);
    } else if (state == kStateMaximized) {
        ShowWindow(window_, SW_MAXIMIZE);
    } else {
        // A window minimized from its maximized state comes back maximized first.
        if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
        if (IsZoomed(window_)) ShowWindow(window_, SW_RESTORE);
    }
}

void IdeWindow::open_settings() {
    // A second opening drops the open window and its unapplied changes.
    close_settings();
    SettingsWindow::Actions actions;
    // Both callbacks use this IdeWindow, which outlives the settings window because the destructor
    // and close_all drop settings windows first.
    actions.apply = [this](const SettingsValues& values) { ide_->apply_settings(values); };
    actions.close = [this] { close_settings(); };
    RECT outer{};
    GetWindowRect(window_, &outer);
    // Placed kSettingsOffset from the main window's outer top-left corner.
    settings_ = std::make_unique<SettingsWindow>(window_, outer.left + kSettingsOffset,
                                                 outer.top + kSettingsOffset,
                                                 ide_->settings_values(), std::move(actions));
}

void IdeWindow::close_settings() {
    if (!settings_) return;
    settings_->hide();
    // The window may be closing from inside its own button's message: it is deleted later.
    closed_settings_.push_back(std::move(settings_));
}

}  // namespace quillon
