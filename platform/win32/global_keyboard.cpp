// The global keyboard snapshot on Windows: GetAsyncKeyState answers for the whole desktop,
// whatever window has the focus. Its high bit says a key is down now; its low bit that the key
// went down since the last time the process asked about it, so each reading asks about every
// named key once. Presses between readings come in the order of the names, since the system
// keeps no order; each key counts once however often it was tapped.
#include "platform/window/global_keyboard.h"

#include <windows.h>

#include <string_view>

namespace platform {

namespace {

constexpr SHORT kHeldBit = static_cast<SHORT>(0x8000);
constexpr SHORT kPressedBit = 0x0001;
constexpr int kNoKey = 0;

struct NamedKey {
    std::string_view name;
    int virtual_key;
};

// The keys named by their X keysym names that are not letters or digits.
constexpr NamedKey kNamedKeys[] = {
    {"space", VK_SPACE}, {"Return", VK_RETURN}, {"BackSpace", VK_BACK}, {"Escape", VK_ESCAPE},
    {"Left", VK_LEFT},   {"Right", VK_RIGHT},   {"Up", VK_UP},          {"Down", VK_DOWN},
};

// The virtual key that carries the name in the active layout, or kNoKey. A one-character name
// is a character of the layout: the key that types it, with or without Shift (VkKeyScan's low
// byte; its high byte names the shift state, which a held key does not care about).
int virtual_key(const std::string& name) {
    for (const NamedKey& key : kNamedKeys)
        if (key.name == name) return key.virtual_key;
    if (name.size() != 1) return kNoKey;
    const SHORT scan = VkKeyScanA(name[0]);
    if (scan == -1) return kNoKey;
    return LOBYTE(scan);
}

}  // namespace

struct GlobalKeyboard::State {};

GlobalKeyboard::GlobalKeyboard() : state_(std::make_unique<State>()) {}
GlobalKeyboard::~GlobalKeyboard() = default;

GlobalKeyboard::Reading GlobalKeyboard::read(const std::vector<std::string>& key_names) {
    Reading reading;
    reading.held.assign(key_names.size(), false);
    // Looked up at each reading: the user may switch the layout while the program runs.
    for (std::size_t i = 0; i < key_names.size(); ++i) {
        const int key = virtual_key(key_names[i]);
        if (key == kNoKey) continue;
        const SHORT state = GetAsyncKeyState(key);
        reading.held[i] = (state & kHeldBit) != 0;
        if (state & kPressedBit) reading.pressed.push_back(static_cast<int>(i));
    }
    return reading;
}

int GlobalKeyboard::screen_width() const {
    return GetSystemMetrics(SM_CXSCREEN);
}

void GlobalKeyboard::on_display_lost(void (*)()) {}

}  // namespace platform
