// What the console needs from the world, as small interfaces gathered in ConsolePorts: the
// two module slots, the keyboard snapshot, the clock, picture files, message boxes and the
// cursor blinker. The program wires them to the platform layer; the tests to scripted
// fakes.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumadex {

// One loaded board module. Texts are Windows-1252. Results are not needed by the console.
class ModulePort {
  public:
    virtual ~ModulePort() = default;
    virtual void init() = 0;
    virtual void start(std::int32_t x, std::int32_t y) = 0;
    virtual void command(const std::string& line) = 0;
    // Whether the module's display is up since its start (its `ready` answers "yes"): until
    // then the board drops drawing and LED commands.
    virtual bool display_up() = 0;
};

// The keys the console looks at. Letters and digits are listed in the order in which a pass
// takes them.
enum class Key : int {
    A = 0,
    Z = A + 25,
    Digit0,
    Digit9 = Digit0 + 9,
    Space,
    Enter,
    Backspace,
    Escape,
    Left,
    Right,
    Up,
    Down,
    Count
};

constexpr Key letter_key(char c) {
    return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
}
constexpr Key digit_key(char c) {
    return static_cast<Key>(static_cast<int>(Key::Digit0) + (c - '0'));
}

// Which keys are held down at one moment.
class KeySnapshot {
  public:
    bool down(Key k) const { return keys_.test(static_cast<size_t>(k)); }
    void press(Key k) { keys_.set(static_cast<size_t>(k)); }
    bool any() const { return keys_.any(); }

  private:
    std::bitset<static_cast<size_t>(Key::Count)> keys_;
};

class KeyboardPort {
  public:
    virtual ~KeyboardPort() = default;
    virtual KeySnapshot snapshot() = 0;
};

class ClockPort {
  public:
    virtual ~ClockPort() = default;
    virtual void sleep_ms(int ms) = 0;
};

// Picture files in the current folder, named by the typed name.
class PictureFilePort {
  public:
    virtual ~PictureFilePort() = default;
    // Up to max_bytes from the start of the file; nullopt when it cannot be opened as a file.
    virtual std::optional<std::vector<std::uint8_t>> read(const std::string& name,
                                                          std::size_t max_bytes) = 0;
    // Creates or replaces the file with exactly these bytes; false when that failed.
    virtual bool write(const std::string& name, const std::vector<std::uint8_t>& bytes) = 0;
};

// Message boxes during the command loop; returns once the user has closed the box.
class DialogPort {
  public:
    virtual ~DialogPort() = default;
    virtual void show_error_box(const std::string& caption, const std::string& text) = 0;
};

// The cursor blinker as the command loop sees it.
class BlinkerPort {
  public:
    virtual ~BlinkerPort() = default;
    virtual void start() = 0;
    // Returns once no blink command is in progress any more.
    virtual void stop() = 0;
};

struct TextCursor;

// Everything the console is wired to; the ports outlive the console.
struct ConsolePorts {
    ModulePort& lcd;
    ModulePort& led;
    KeyboardPort& keyboard;
    ClockPort& clock;
    PictureFilePort& files;
    DialogPort& dialogs;
    BlinkerPort& blinker;
    TextCursor& cursor;  // the one the blinker reads
};

}  // namespace lumadex
