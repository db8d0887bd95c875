#include "modules/frame/display_thread.h"

namespace vantrel {

DisplayThread::DisplayThread(platform::WindowPlacement placement, WindowOpener opener,
                             DisplayHooks hooks)
    : placement_(std::move(placement)), opener_(std::move(opener)), hooks_(std::move(hooks)) {
    thread_ = platform::LibraryThread([this] {
        {
            std::lock_guard lock(priority_mutex_);
            priority_.emplace(platform::current_thread_id());
        }
        priority_cv_.notify_all();
        run();
    });
    // Hosts call the exports outside any library's loading (on Windows a new thread could not
    // begin before the loading ends: DllMain, do not wait for threads).
    std::unique_lock lock(priority_mutex_);
    priority_cv_.wait(lock, [this] { return priority_.has_value(); });
}

DisplayThread::~DisplayThread() {
    if (platform::LibraryThread::process_ending()) {
        // The thread has been ended where it stood, perhaps holding the pause lock, and its
        // window goes with the process (DllMain: at process exit, do no clean-up that waits
        // for threads): no lock, no wait, no clean-up.
        thread_.abandon();
        (void)window_owner_.release();
        return;
    }
    quit_ = true;
    if (auto* w = window_.load()) w->wake();
    if (thread_.joinable()) thread_.join();
    // The window goes only now: until the join, the host may still be waking it.
    window_owner_.reset();
}

void DisplayThread::run() {
    window_owner_ = opener_(placement_);
    platform::BoardWindow* window = window_owner_.get();
    window_.store(window, std::memory_order_release);
    window->serve_inner_loops([this, window](bool resized) { return serve(*window, resized); });
    if (hooks_.window_up) hooks_.window_up();
    show_pending_ = true;  // the first picture of every window
    shown_version_ = 0;

    while (serve(*window, false)) {
        // Paused or not, the window's events are served here; a size change that comes in
        // while paused is shown at resume, not lost.
        if (window->wait_event()) serve(*window, true);
    }
}

bool DisplayThread::serve(platform::BoardWindow& window, bool resized) {
    if (quit_) return false;
    if (resized) {
        shown_version_ = 0;  // the same picture, but at a new size
        show_pending_.store(true, std::memory_order_release);
    }
    if (!paused_ && show_pending_.exchange(false, std::memory_order_acq_rel)) show_now(window);
    return !quit_;
}

void DisplayThread::show_now(platform::BoardWindow& window) {
    // The copy is taken under the picture's lock; scaling and the trip to the screen are not.
    // A picture that has not changed since it went out is on the screen already: a host that
    // repaints an unchanged board hundreds of times a second costs no copies.
    const std::uint64_t version = hooks_.picture->copy_if_newer(copy_, shown_version_);
    if (version == shown_version_ || copy_.empty()) return;
    shown_version_ = version;
    const picture::RgbPicture* out = &copy_;
    if (hooks_.scale_to_window) {
        const platform::Size size = window.inner_size();
        if (size.width > 0 && size.height > 0 &&
            (size.width != copy_.width || size.height != copy_.height)) {
            scaled_.width = size.width, scaled_.height = size.height;
            scaled_.pixels.resize(static_cast<size_t>(size.width) * size.height);
            scale_smooth(copy_, scaled_);
            out = &scaled_;
        }
    }
    window.put_picture(out->pixels.data(), out->width, out->height);
    shows_done_.fetch_add(1);
}

int DisplayThread::priority() const {
    std::lock_guard lock(priority_mutex_);
    return priority_->level();
}

void DisplayThread::set_priority(int level) {
    std::lock_guard lock(priority_mutex_);
    priority_->set(level);
}

void DisplayThread::pause() {
    paused_ = true;
    if (auto* w = window_.load()) w->wake();
}

void DisplayThread::resume() {
    paused_ = false;
    if (auto* w = window_.load()) w->wake();
}

std::uint64_t DisplayThread::window_id() const {
    auto* w = window_.load();
    return w ? w->id() : 0;
}

platform::Point DisplayThread::position() const {
    auto* w = window_.load();
    return w ? w->outer_position() : platform::Point{placement_.x, placement_.y};
}

platform::Size DisplayThread::inner_size() const {
    auto* w = window_.load();
    return w ? w->inner_size() : platform::Size{placement_.inner_width, placement_.inner_height};
}

void DisplayThread::move_to(int x, int y) {
    if (auto* w = window_.load()) w->move_outer_to(x, y);
}

}  // namespace vantrel
