// The module frame: the 22 exports' behaviour that both boards share (lifecycle, flags,
// result texts, memory and register blocks, the display thread). A BoardDevice supplies
// the board itself.
//
// The host calls a frame from one thread at a time; the display thread only touches the
// atomic flags and the shared picture.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "modules/frame/board_device.h"
#include "modules/frame/call_recorder.h"
#include "modules/frame/display_thread.h"

namespace vantrel {

class ModuleFrame : public BoardSurface {
  public:
    explicit ModuleFrame(BoardDevice& device, WindowOpener opener = platform::open_board_window);
    ~ModuleFrame();  // ends the display thread before the module goes away
    ModuleFrame(const ModuleFrame&) = delete;
    ModuleFrame& operator=(const ModuleFrame&) = delete;

    // The exports, one method each (vantrel_module.h states their contracts).
    const char* init();
    const char* info();
    const char* start(std::int32_t x, std::int32_t y);
    const char* stop();
    const char* status();
    const char* pause();
    const char* resume();
    const char* ready();
    const char* progress();
    const char* priority(std::int32_t p);
    const char* thread();
    const char* window();
    const char* move();
    const char* size();
    const char* remove(std::int32_t x, std::int32_t y);
    const char* resize(std::int32_t w, std::int32_t h);
    const char* getmessage();
    const char* readmemory();
    const char* readregister();
    const char* writememory(std::int32_t v);
    const char* writeregister(std::int32_t v);
    const char* setcommand(const char* line);

    // The board device's surface.
    SharedPicture& picture() override { return picture_; }
    bool display_up() const override { return display_up_.load(std::memory_order_acquire); }
    void show() override {
        if (display_) display_->request_show();
    }

    bool running() const { return display_ != nullptr; }

    // Records every export call from now on into the file (call_recorder.h); the export
    // layer notes the calls.
    void record_calls_to(const std::string& path);
    CallRecorder& recorder() { return recorder_; }
    const DisplayThread* display() const { return display_.get(); }

  private:
    const char* number_text(long long n);
    const char* pair_text(long long a, long long b);

    BoardDevice& device_;
    WindowOpener opener_;
    SharedPicture picture_;
    std::unique_ptr<DisplayThread> display_;

    std::atomic<bool> ready_{false};
    std::atomic<bool> display_up_{false};
    bool paused_ = false;
    int thread_number_ = 0;

    std::unique_ptr<std::uint8_t[]> memory_block_;    // 65,536 bytes
    std::unique_ptr<std::uint8_t[]> register_block_;  // 128 bytes
    std::int32_t memory_word_ = 0;
    std::int32_t register_word_ = 0;

    char result_[64] = {};
    CallRecorder recorder_;
};

}  // namespace vantrel
