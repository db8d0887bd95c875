/*
 * Carries out the module exports for one BoardDevice. init allocates the memory and register
 * blocks and the picture. start creates a DisplayThread whose window_up hook marks the display as
 * up and lets the device finish starting, and stop destroys that thread and ends the recording.
 * running() is simply whether a DisplayThread exists, so many exports answer "error" before start
 * or after stop. Numeric answers are written into the one result_ buffer, so each such pointer is
 * only good until the next call that formats a number.
 */
#include "modules/frame/module_frame.h"

#include <cstdio>

#include "platform/os/thread_priority.h"

namespace vantrel {
namespace {

constexpr const char* kError = "error";

}  // namespace

ModuleFrame::ModuleFrame(BoardDevice& device, WindowOpener opener)
    : device_(device), opener_(std::move(opener)) {
    device_.attach(*this);
}

ModuleFrame::~ModuleFrame() {
    // ready_ and display_up_ are declared after display_, so they would be destroyed before it.
    // Resetting first joins the display thread, whose hook writes those members, while they still
    // exist.
    display_.reset();
}

const char* ModuleFrame::number_text(long long n) {
    // The 64-byte buffer is ample: a signed 64-bit number needs at most 20 characters, and a pair
    // needs 20 + 1 + 20 = 41.
    std::snprintf(result_, sizeof result_, "%lld", n);
    return result_;
}

const char* ModuleFrame::pair_text(long long a, long long b) {
    std::snprintf(result_, sizeof result_, "%lld\t%lld", a, b);
    return result_;
}

void ModuleFrame::record_calls_to(const std::string& path) {
    // The card identifier is the info line's seventh field.
    std::string_view card = device_.texts().info_line;
    // Each pass drops one field and its TAB, so after six passes card starts at field seven. With
    // fewer fields the loop stops at the last one, which is used instead: "a\tb\tc" gives "c".
    for (int field = 1; field < 7 && card.find('\t') != std::string_view::npos; ++field)
        card.remove_prefix(card.find('\t') + 1);
    recorder_.open(path, card.substr(0, card.find('\t')));
}

const char* ModuleFrame::init() {
    // Blocks are kept across a second init, so addresses handed out stay valid.
    if (!memory_block_) memory_block_ = std::make_unique<std::uint8_t[]>(65536);
    if (!register_block_) register_block_ = std::make_unique<std::uint8_t[]>(128);
    device_.create_picture();
    return device_.texts().info_line;
}

const char* ModuleFrame::info() {
    return device_.texts().info;
}

const char* ModuleFrame::start(std::int32_t x, std::int32_t y) {
    // ready_ stays false until the new window's hook has run display_started.
    ready_ = false;
    // A second start while one runs replaces the running display with a new one.
    display_.reset();
    paused_ = false;
    platform::WindowPlacement placement{device_.texts().window_title, x, y, device_.picture_width(),
                                        device_.picture_height()};
    // This hook runs on the display thread once the window exists. display_up_ is published with
    // release so that display_up() callers on the host thread see it.
    DisplayHooks hooks{&picture_, device_.scales_to_window(), [this] {
                           ready_ = false;
                           display_up_.store(true, std::memory_order_release);
                           device_.display_started();
                           ready_ = true;
                       }};
    try {
        // The constructor returns only after the new thread runs. If it throws, display_ stays
        // null (it was reset above), so running() is false and the call answers error.
        display_ = std::make_unique<DisplayThread>(std::move(placement), opener_, std::move(hooks));
    } catch (const std::exception&) {
        return kError;
    }
    // Counts successful starts; thread() reports the count, so it is 2 after a second start.
    ++thread_number_;
    return "ready";
}

const char* ModuleFrame::stop() {
    ready_ = false;
    display_.reset();
    paused_ = false;
    // The host's orderly end of the board: its recording is complete in the file from here on,
    // and no thread of the module's runs any more until the next call.
    recorder_.end_writer();
    return device_.texts().closed;
}

const char* ModuleFrame::status() {
    if (!running()) return device_.texts().stopped;
    return paused_ ? device_.texts().paused : device_.texts().running;
}

const char* ModuleFrame::pause() {
    // ready_ is cleared even when the call then fails for lack of a display.
    ready_ = false;
    if (!running()) return kError;
    display_->pause();
    paused_ = true;
    return device_.texts().paused;
}

const char* ModuleFrame::resume() {
    if (!running()) return kError;
    display_->resume();
    paused_ = false;
    return device_.texts().resumed;
}

const char* ModuleFrame::ready() {
    if (!running()) return kError;
    return ready_ ? "yes" : "no";
}

const char* ModuleFrame::progress() {
    return running() ? "100.00" : kError;
}

const char* ModuleFrame::priority(std::int32_t p) {
    if (!running()) return kError;
    const int previous = display_->priority();
    // A p of 0 only reads. The answer is always the priority from before the call, taken before
    // any change is applied.
    if (p != 0) display_->set_priority(platform::priority_read_back(p));
    return number_text(previous);
}

const char* ModuleFrame::thread() {
    return running() ? number_text(thread_number_) : kError;
}

const char* ModuleFrame::window() {
    // Before the display thread has opened its window this answers 0.
    return running() ? number_text(static_cast<long long>(display_->window_id())) : kError;
}

const char* ModuleFrame::move() {
    if (!running()) return kError;
    // Before the window exists, these answers come from start's x and y and from the device's
    // picture size.
    const platform::Point p = display_->position();
    return pair_text(p.x, p.y);
}

const char* ModuleFrame::size() {
    if (!running()) return kError;
    const platform::Size s = display_->inner_size();
    return pair_text(s.width, s.height);
}

const char* ModuleFrame::remove(std::int32_t x, std::int32_t y) {
    ready_ = false;
    if (!running()) return kError;
    display_->move_to(x, y);
    return device_.texts().removed;
}

// The arguments are ignored; a running board answers its cannot_resize text.
const char* ModuleFrame::resize(std::int32_t, std::int32_t) {
    ready_ = false;
    return running() ? device_.texts().cannot_resize : kError;
}

const char* ModuleFrame::getmessage() {
    return "";
}

const char* ModuleFrame::readmemory() {
    // The block's address goes out as a decimal number; before init it is 0.
    return number_text(
        static_cast<long long>(reinterpret_cast<std::uintptr_t>(memory_block_.get())));
}

const char* ModuleFrame::readregister() {
    return number_text(
        static_cast<long long>(reinterpret_cast<std::uintptr_t>(register_block_.get())));
}

const char* ModuleFrame::writememory(std::int32_t v) {
    memory_word_ = v;
    return "";
}

const char* ModuleFrame::writeregister(std::int32_t v) {
    register_word_ = v;
    return "";
}

const char* ModuleFrame::setcommand(const char* line) {
    // Only the host thread sets and reads this flag around a command; the CD player sends
    // a thousand lines per picture, so no full fences here.
    ready_.store(false, std::memory_order_relaxed);
    // A null line runs as an empty command, which CommandLine splits into one empty field.
    device_.execute(CommandLine(line ? std::string_view(line) : std::string_view()));
    // From here until the next call that clears the flag, ready() answers "yes".
    ready_.store(true, std::memory_order_release);
    return "";
}

}  // namespace vantrel
