#include "apps/discotrel/ui/player_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Window.H>

#include <atomic>
#include <cstddef>
#include <deque>
#include <vector>

#include "platform/fltk/control_table.h"
#include "platform/fltk/window_manager.h"
#include "shared/text/cp1252.h"

namespace discotrel {

namespace {

class DriveChoice : public Fl_Choice {
  public:
    DriveChoice(int x, int y, int w, int h, std::deque<WindowEvent>& events, Control control)
        : Fl_Choice(x, y, w, h), events_(events), control_(control) {}

    void report() { events_.push_back({WindowEvent::Kind::Control, control_, chosen()}); }
    int chosen() const { return value(); }  // -1 until an item is chosen

    int handle(int event) override {
        switch (event) {
            case FL_PUSH: {
                report();  // the list opens
                const int used = Fl_Choice::handle(event);
                report();  // and closes again
                return used;
            }
            case FL_FOCUS:
                // Focus handed on when the window itself is activated is no event of the
                // list; a click or a key that moves the focus here is.
                if (Fl::event() != FL_FOCUS) report();
                return Fl_Choice::handle(event);
            case FL_UNFOCUS:
                report();
                return Fl_Choice::handle(event);
            default:
                return Fl_Choice::handle(event);
        }
    }

  private:
    std::deque<WindowEvent>& events_;
    Control control_;
};

// Set once for the rest of the process: the player is to end.
std::atomic<bool> close_requested{false};

}  // namespace

struct PlayerWindow::Impl {
    std::unique_ptr<Fl_Window> window;
    DriveChoice* choice = nullptr;
    std::deque<WindowEvent> events;
    // Stable places for the buttons' callback data: items are never moved once added.
    std::deque<std::pair<Impl*, Control>> button_ids;
};

PlayerWindow::PlayerWindow(const platform::ToolWindowLayout& layout)
    : impl_(std::make_unique<Impl>()) {
    Impl& im = *impl_;
    Fl::lock();  // lets close_from_any_thread() wake this thread's wait with Fl::awake
    im.window = std::make_unique<Fl_Window>(layout.x, layout.y, layout.width, layout.height);
    // FLTK keeps its own copies of every label (copy_label), so no text it draws can go
    // away while the window lives, whatever is added later.
    im.window->copy_label(text::cp1252_to_utf8(layout.title).c_str());
    // The drive list reports its own events, so it is a list of the player's own.
    const std::vector<Fl_Widget*> controls = platform::make_controls(
        layout.controls, {}, [&im](const platform::ControlPlace& c, int index) -> Fl_Widget* {
            if (c.kind != platform::ControlKind::DropDownList) return nullptr;
            return im.choice = new DriveChoice(c.x, c.y, c.width, c.height, im.events,
                                               static_cast<Control>(index));
        });
    for (std::size_t number = 0; number < controls.size(); ++number) {
        if (controls[number] == im.choice) {
            im.choice->when(FL_WHEN_RELEASE | FL_WHEN_NOT_CHANGED);
            im.choice->callback(
                [](Fl_Widget* w, void*) { static_cast<DriveChoice*>(w)->report(); });
            continue;
        }
        im.button_ids.emplace_back(&im, static_cast<Control>(number));
        controls[number]->callback(
            [](Fl_Widget*, void* data) {
                auto* id = static_cast<std::pair<Impl*, Control>*>(data);
                id->first->events.push_back({WindowEvent::Kind::Control, id->second,
                                             id->first->choice ? id->first->choice->chosen() : -1});
            },
            &im.button_ids.back());
    }
    im.window->end();
    im.window->size_range(layout.width, layout.height, layout.width, layout.height);
    im.window->callback(
        [](Fl_Widget*, void* data) {
            static_cast<Impl*>(data)->events.push_back({WindowEvent::Kind::Close});
        },
        &im);
    im.window->show();
    // FLTK nudges a bordered window one pixel off the screen's left edge; the player's
    // place is exact.
    platform::place_window(*im.window, layout.x, layout.y);
    Fl::flush();
}

PlayerWindow::~PlayerWindow() {
    if (impl_->window) impl_->window->hide();
    Fl::flush();
}

void PlayerWindow::add_item(const std::string& text) {
    if (!impl_->choice) return;
    // Menu item texts are parsed for '/', '&' and '_' unless added as a plain label; the
    // list's own copy of the item (replace copies once the menu is its own) keeps the text.
    impl_->choice->add("x");
    const int index = impl_->choice->size() - 2;
    impl_->choice->replace(index, text::cp1252_to_utf8(text).c_str());
    impl_->choice->value(-1);
}

void PlayerWindow::close_from_any_thread() {
    close_requested.store(true);
    Fl::awake();
}

WindowEvent PlayerWindow::wait_event(std::optional<double> seconds) {
    if (impl_->events.empty() && !close_requested.load()) {
        if (seconds)
            Fl::wait(*seconds);
        else
            Fl::wait();
    }
    if (close_requested.load()) return {WindowEvent::Kind::Close};
    if (impl_->events.empty()) return {};
    WindowEvent e = impl_->events.front();
    impl_->events.pop_front();
    return e;
}

std::uint64_t PlayerWindow::native_id() const {
    return platform::native_window_id(*impl_->window);
}

}  // namespace discotrel
