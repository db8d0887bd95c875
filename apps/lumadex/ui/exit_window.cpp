#include "apps/lumadex/ui/exit_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>

#include "apps/lumadex/ui/exit_window_layout.h"

namespace lumadex {

namespace {

std::mutex started_mutex;
std::condition_variable started_cv;
bool started = false;

struct BoxRequest {
    std::string caption, text;
    platform::BoxIcon icon;
    std::promise<void> closed;
};

void (*display_lost)() = nullptr;
void fltk_fatal(const char*, ...) {
    if (display_lost) display_lost();
    std::_Exit(1);
}

void show_requested_box(void* data) {
    auto* request = static_cast<BoxRequest*>(data);
    // Modeless, and the EXIT button ends the console from inside the box's own loop: EXIT
    // works while a box is up.
    platform::message_box(request->caption, request->text, request->icon,
                          platform::BoxModality::Modeless);
    request->closed.set_value();
}

}  // namespace

void ExitWindow::run(const std::function<void()>& on_exit, void (*on_display_lost)()) {
    display_lost = on_display_lost;
    Fl::fatal = fltk_fatal;  // FLTK's answer to a lost X server
    Fl::lock();              // lets other threads hand work to this one with Fl::awake
    const platform::ToolWindowLayout& layout = kExitWindowLayout;
    Fl_Window window(layout.x, layout.y, layout.width, layout.height, layout.title);
    window.border(layout.borderless ? 0 : 1);
    struct ExitButton {
        const std::function<void()>& on_exit;
        bool clicked = false;
    } exit_button{on_exit};
    const platform::ControlPlace& place = layout.controls[kExitButton];
    Fl_Button button(place.x, place.y, place.width, place.height, place.text);
    // A button without the keyboard's focus: a typed space cannot press it.
    if (layout.never_focused) button.clear_visible_focus();
    // The click ends the console right here, also when it comes inside a message box's loop.
    button.callback(
        [](Fl_Widget*, void* data) {
            auto* pressed = static_cast<ExitButton*>(data);
            if (pressed->clicked) return;
            pressed->clicked = true;
            pressed->on_exit();
        },
        &exit_button);
    window.end();
    window.show();
    {
        std::lock_guard lock(started_mutex);
        started = true;
    }
    started_cv.notify_all();
    while (!exit_button.clicked) Fl::wait();
}

void ExitWindow::message_box_from_other_thread(const std::string& caption, const std::string& text,
                                               platform::BoxIcon icon) {
    {
        std::unique_lock lock(started_mutex);
        started_cv.wait(lock, [] { return started; });
    }
    BoxRequest request{caption, text, icon, {}};
    auto closed = request.closed.get_future();
    Fl::awake(show_requested_box, &request);
    closed.wait();
}

}  // namespace lumadex
