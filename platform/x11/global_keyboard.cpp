#include "platform/x11/global_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <map>
#include <stdexcept>

namespace platform {

struct GlobalKeyboard::State {
    Display* display = nullptr;
    int xkb_event = -1;           // event code of the keyboard extension
    int group = -1;               // the layout group the table was built for
    std::map<KeySym, int> codes;  // keysym of the active group -> keycode
    std::map<std::string, KeySym> symbols;

    // The keycode that carries each keysym in the active group: the unshifted level first,
    // then the shifted one (layouts that put the digits on the shifted level).
    void rebuild(int active_group) {
        group = active_group;
        codes.clear();
        int min_code = 0, max_code = 0;
        XDisplayKeycodes(display, &min_code, &max_code);
        for (int level = 1; level >= 0; --level) {
            for (int code = max_code; code >= min_code; --code) {
                const KeySym sym =
                    XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), active_group, level);
                if (sym != NoSymbol) codes[sym] = code;
            }
        }
    }

    KeySym symbol(const std::string& name) {
        auto it = symbols.find(name);
        if (it != symbols.end()) return it->second;
        return symbols[name] = XStringToKeysym(name.c_str());
    }
};

namespace {
void (*display_lost_handler)() = nullptr;
int call_display_lost(Display*) {
    if (display_lost_handler) display_lost_handler();
    return 0;
}
}  // namespace

void GlobalKeyboard::on_display_lost(void (*last_words)()) {
    display_lost_handler = last_words;
    XSetIOErrorHandler(call_display_lost);
}

GlobalKeyboard::GlobalKeyboard() : state_(std::make_unique<State>()) {
    // Before any other Xlib call: the board modules' display threads use Xlib in this process
    // too.
    XInitThreads();
    state_->display = XOpenDisplay(nullptr);
    if (!state_->display) throw std::runtime_error("cannot open the X display");
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(state_->display, &opcode, &event, &error, &major, &minor)) {
        state_->xkb_event = event;
        // Layout changes arrive as events on this connection; held() drains them.
        XkbSelectEvents(state_->display, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                        XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    }
}

GlobalKeyboard::~GlobalKeyboard() {
    if (state_->display) XCloseDisplay(state_->display);
}

std::vector<bool> GlobalKeyboard::held(const std::vector<std::string>& key_names) {
    Display* d = state_->display;
    bool layout_changed = false;
    while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type != state_->xkb_event) continue;
        auto* xkb = reinterpret_cast<XkbEvent*>(&ev);
        if (xkb->any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb->map);
        layout_changed = true;
    }
    XkbStateRec xkb_state{};
    const int group = XkbGetState(d, XkbUseCoreKbd, &xkb_state) == Success ? xkb_state.group : 0;
    if (layout_changed || group != state_->group) state_->rebuild(group);

    char keymap[32] = {};
    XQueryKeymap(d, keymap);
    std::vector<bool> down;
    down.reserve(key_names.size());
    for (const auto& name : key_names) {
        auto it = state_->codes.find(state_->symbol(name));
        if (it == state_->codes.end()) {
            down.push_back(false);
            continue;
        }
        const int code = it->second;
        down.push_back((keymap[code / 8] >> (code % 8)) & 1);
    }
    return down;
}

int GlobalKeyboard::screen_width() const {
    return DisplayWidth(state_->display, DefaultScreen(state_->display));
}

}  // namespace platform
