// The display thread of one start: opens the board window, shows the newest picture whenever
// the host asks or the window changes size, and pauses cooperatively. Paused, it still serves
// the window's events and only holds its pictures back: a window whose thread stops answering
// looks hung to the window system.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "modules/frame/board_picture.h"
#include "platform/os/library_thread.h"
#include "platform/os/thread_priority.h"
#include "platform/os/thread_sync.h"
#include "platform/window/board_window.h"

namespace vantrel {

using WindowOpener =
    std::function<std::unique_ptr<platform::BoardWindow>(const platform::WindowPlacement&)>;

struct DisplayHooks {
    const SharedPicture* picture;
    bool scale_to_window;
    std::function<void()> window_up;  // runs on the display thread once the window exists
};

class DisplayThread {
  public:
    // Returns once the thread runs, so its priority can be read and set from then on. Not to
    // be called while a library loads or unloads (where on Windows no thread begins).
    DisplayThread(platform::WindowPlacement placement, WindowOpener opener, DisplayHooks hooks);
    // Ends the thread and closes its window; returns once both are gone. While the process
    // ends it only lets go of them.
    ~DisplayThread();
    DisplayThread(const DisplayThread&) = delete;
    DisplayThread& operator=(const DisplayThread&) = delete;

    // Host thread: the picture changed. Returns at once; the display thread shows the newest
    // picture when it can, merging shows that come faster than the screen.
    void request_show() {
        if (!show_pending_.exchange(true, std::memory_order_acq_rel))
            if (auto* w = window_.load(std::memory_order_acquire)) w->wake();
    }

    void pause();
    void resume();

    // The thread's priority on the 1..32 scale, as it really is (a new thread is normal, 16);
    // set_priority takes a read-back value and applies it as far as the system allows.
    int priority() const;
    void set_priority(int level);

    // Window queries. Before the window exists they answer from the start values.
    std::uint64_t window_id() const;
    platform::Point position() const;
    platform::Size inner_size() const;
    void move_to(int x, int y);

    // Pictures the display thread has put on screen (tests and benchmarks wait on it).
    std::uint64_t shows_done() const { return shows_done_.load(); }

  private:
    void run();
    // One round of the loop after the window woke or changed size; false once it is to end.
    bool serve(platform::BoardWindow& window, bool resized);
    void show_now(platform::BoardWindow& window);

    const platform::WindowPlacement placement_;
    const WindowOpener opener_;
    const DisplayHooks hooks_;

    std::unique_ptr<platform::BoardWindow> window_owner_;  // set by the display thread
    std::atomic<platform::BoardWindow*> window_{nullptr};
    std::atomic<bool> show_pending_{false};
    std::atomic<bool> quit_{false};
    std::atomic<bool> paused_{false};
    mutable platform::Mutex priority_mutex_;
    platform::ConditionVariable priority_cv_;
    std::optional<platform::ThreadPriority> priority_;  // set by the thread as it begins
    std::atomic<std::uint64_t> shows_done_{0};

    picture::RgbPicture copy_, scaled_;  // display thread only
    std::uint64_t shown_version_ = 0;    // display thread only; 0: show whatever there is
    platform::LibraryThread thread_;
};

}  // namespace vantrel
