// Fakes for driving the console's logic without modules, keyboard or display: one log of
// everything the console sends and waits, a scripted keyboard, files in memory.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "apps/lumadex/console.h"
#include "apps/lumadex/console_ports.h"

namespace lumadex::testing {

// Everything in the order it happened: "lcd <line>", "led <line>", "wait <ms>",
// "blink start", "blink stop", "box <caption>".
struct EventLog {
    std::mutex mutex;
    std::vector<std::string> events;
    void add(std::string e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }
};

class RecordingModule final : public ModulePort {
  public:
    RecordingModule(EventLog& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
    void init() override { log_.add(tag_ + " init"); }
    void start(std::int32_t x, std::int32_t y) override {
        log_.add(tag_ + " start " + std::to_string(x) + " " + std::to_string(y));
    }
    void command(const std::string& line) override {
        if (in_call_.fetch_add(1) != 0) overlapped_ = true;
        log_.add(tag_ + " " + line);
        // Widens the window in which a second caller would be caught.
        if (call_time.count() > 0) std::this_thread::sleep_for(call_time);
        in_call_.fetch_sub(1);
    }
    // The display comes up at the asking after this many (never when negative).
    bool display_up() override {
        if (asks_until_up < 0) return false;
        return asks_until_up == 0 || --asks_until_up == 0;
    }
    bool overlapped() const { return overlapped_; }
    std::chrono::microseconds call_time{0};
    int asks_until_up = 0;

  private:
    EventLog& log_;
    std::string tag_;
    std::atomic<int> in_call_{0};
    std::atomic<bool> overlapped_{false};
};

class LoggingClock final : public ClockPort {
  public:
    explicit LoggingClock(EventLog& log) : log_(log) {}
    void sleep_ms(int ms) override {
        log_.add("wait " + std::to_string(ms));
        total_ms += ms;
    }
    long long total_ms = 0;

  private:
    EventLog& log_;
};

// Hands out the scripted snapshots one per call; past the end of the script the test has
// gone wrong, and the console is stopped by an exception.
class ScriptedKeyboard final : public KeyboardPort {
  public:
    struct ScriptEnded : std::runtime_error {
        ScriptEnded() : std::runtime_error("keyboard script ended") {}
    };
    void add(std::initializer_list<Key> keys, int passes = 1) {
        KeySnapshot s;
        for (Key k : keys) s.press(k);
        for (int i = 0; i < passes; ++i) script_.push_back(s);
    }
    // One pass per character of a text of a..z, 0..9 and blanks, then Enter.
    void type_line(const std::string& text) {
        for (char c : text) add({key_for(c)});
        add({Key::Enter});
    }
    static Key key_for(char c) {
        if (c == ' ') return Key::Space;
        if (c >= '0' && c <= '9') return digit_key(c);
        return letter_key(c);
    }
    KeySnapshot snapshot() override {
        if (script_.empty()) throw ScriptEnded();
        KeySnapshot s = script_.front();
        script_.pop_front();
        ++taken;
        return s;
    }
    bool done() const { return script_.empty(); }
    int taken = 0;

  private:
    std::deque<KeySnapshot> script_;
};

class MemoryFiles final : public PictureFilePort {
  public:
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> reads;
    bool writable = true;
    std::optional<std::vector<std::uint8_t>> read(const std::string& name,
                                                  std::size_t max_bytes) override {
        reads.push_back(name);
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        std::vector<std::uint8_t> bytes = it->second;
        if (bytes.size() > max_bytes) bytes.resize(max_bytes);
        return bytes;
    }
    bool write(const std::string& name, const std::vector<std::uint8_t>& bytes) override {
        if (!writable) return false;
        files[name] = bytes;
        return true;
    }
};

class LoggingDialogs final : public DialogPort {
  public:
    explicit LoggingDialogs(EventLog& log) : log_(log) {}
    void show_error_box(const std::string& caption, const std::string& text) override {
        log_.add("box " + caption);
        last_text = text;
    }
    std::string last_text;

  private:
    EventLog& log_;
};

class LoggingBlinker final : public BlinkerPort {
  public:
    explicit LoggingBlinker(EventLog& log) : log_(log) {}
    void start() override { log_.add("blink start"); }
    void stop() override { log_.add("blink stop"); }

  private:
    EventLog& log_;
};

// A console wired to all the fakes.
struct FakeConsole {
    EventLog log;
    RecordingModule lcd{log, "lcd"};
    RecordingModule led{log, "led"};
    ScriptedKeyboard keyboard;
    LoggingClock clock{log};
    MemoryFiles files;
    LoggingDialogs dialogs{log};
    LoggingBlinker blinker{log};
    TextCursor cursor;
    Console console{{lcd, led, keyboard, clock, files, dialogs, blinker, cursor}};

    // Only the module commands, without waits and blinker events.
    std::vector<std::string> commands() {
        std::vector<std::string> out;
        for (auto& e : log.take())
            if (e.rfind("lcd ", 0) == 0 || e.rfind("led ", 0) == 0) out.push_back(e);
        return out;
    }
};

}  // namespace lumadex::testing
