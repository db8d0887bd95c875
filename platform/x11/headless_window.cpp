// A window without a display: keeps position and size, counts the pictures put into it.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/window/board_window.h"

namespace platform {
namespace {

std::atomic<std::uint64_t> next_headless_id{0x00400001};

class HeadlessWindow final : public BoardWindow {
  public:
    explicit HeadlessWindow(const WindowPlacement& placement)
        : id_(next_headless_id.fetch_add(1)),
          position_{placement.x, placement.y},
          size_{placement.inner_width, placement.inner_height} {}

    std::uint64_t id() const override { return id_; }

    Point outer_position() override {
        std::lock_guard lock(mutex_);
        return position_;
    }
    Size inner_size() override {
        std::lock_guard lock(mutex_);
        return size_;
    }
    void move_outer_to(int x, int y) override {
        std::lock_guard lock(mutex_);
        position_ = {x, y};
    }
    void wake() override {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        cv_.notify_one();
    }
    bool wait_event() override {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return woken_; });
        woken_ = false;
        return false;
    }
    void put_picture(const std::uint32_t*, int, int) override {}

  private:
    const std::uint64_t id_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
    Point position_;
    Size size_;
};

}  // namespace

std::unique_ptr<BoardWindow> open_headless_window(const WindowPlacement& placement) {
    return std::make_unique<HeadlessWindow>(placement);
}

}  // namespace platform
