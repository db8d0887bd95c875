#include "platform/window/global_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <bitset>
#include <map>
#include <stdexcept>

namespace platform {

struct GlobalKeyboard::State {
    Display* display = nullptr;
    int xkb_event = -1;           // event code of the keyboard extension
    int xi_opcode = -1;           // major opcode of the input extension; -1 without it
    int group = -1;               // the layout group the table was built for
    std::map<KeySym, int> codes;  // keysym of the active group -> keycode
    std::map<std::string, KeySym> symbols;
    // Keycodes pressed since the last reading, in order, and which keys the raw events say are
    // down (so that a press the server repeats counts once).
    std::vector<int> pressed_codes;
    std::bitset<256> down_by_events;

    void take_raw_key_event(XGenericEventCookie& cookie) {
        if (!XGetEventData(display, &cookie)) return;
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        const int code = raw->detail;
        if (code >= 0 && code < static_cast<int>(down_by_events.size())) {
            if (cookie.evtype == XI_RawKeyRelease) {
                down_by_events.reset(code);
            } else if (!(raw->flags & XIKeyRepeat) && !down_by_events.test(code)) {
                down_by_events.set(code);
                pressed_codes.push_back(code);
            }
        }
        XFreeEventData(display, &cookie);
    }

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
    // Raw key events reach the root window whichever client has the focus or a grab; the
    // presses between two readings come from them.
    int xi_opcode = 0, xi_event = 0, xi_error = 0, xi_major = 2, xi_minor = 0;
    if (XQueryExtension(state_->display, "XInputExtension", &xi_opcode, &xi_event, &xi_error) &&
        XIQueryVersion(state_->display, &xi_major, &xi_minor) == Success) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        if (XISelectEvents(state_->display, DefaultRootWindow(state_->display), &mask, 1) ==
            Success)
            state_->xi_opcode = xi_opcode;
        XSync(state_->display, False);
    }
}

GlobalKeyboard::~GlobalKeyboard() {
    if (state_->display) XCloseDisplay(state_->display);
}

GlobalKeyboard::Reading GlobalKeyboard::read(const std::vector<std::string>& key_names) {
    Display* d = state_->display;
    // The keymap first: its reply comes after every event that the server sent before it, so
    // each press before this moment is in the queue below and is not counted in a later
    // reading as well.
    char keymap[32] = {};
    XQueryKeymap(d, keymap);
    bool layout_changed = false;
    while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == GenericEvent && ev.xcookie.extension == state_->xi_opcode) {
            state_->take_raw_key_event(ev.xcookie);
            continue;
        }
        if (ev.type != state_->xkb_event) continue;
        auto* xkb = reinterpret_cast<XkbEvent*>(&ev);
        if (xkb->any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb->map);
        layout_changed = true;
    }
    XkbStateRec xkb_state{};
    const int group = XkbGetState(d, XkbUseCoreKbd, &xkb_state) == Success ? xkb_state.group : 0;
    if (layout_changed || group != state_->group) state_->rebuild(group);

    Reading reading;
    reading.held.reserve(key_names.size());
    std::map<int, int> index_of_code;
    for (int i = 0; i < static_cast<int>(key_names.size()); ++i) {
        auto it = state_->codes.find(state_->symbol(key_names[i]));
        if (it == state_->codes.end()) {
            reading.held.push_back(false);
            continue;
        }
        const int code = it->second;
        reading.held.push_back((keymap[code / 8] >> (code % 8)) & 1);
        index_of_code.emplace(code, i);
    }
    for (const int code : state_->pressed_codes) {
        auto it = index_of_code.find(code);
        if (it != index_of_code.end()) reading.pressed.push_back(it->second);
    }
    state_->pressed_codes.clear();
    return reading;
}

int GlobalKeyboard::screen_width() const {
    return DisplayWidth(state_->display, DefaultScreen(state_->display));
}

}  // namespace platform
