/*
 * The FLTK side of the tool windows. ToolWindow builds an Fl_Window from a ToolWindowLayout with
 * make_controls and ties the callback of each control except labels and progress bars to the
 * handler, by table index. Any outermost event that reaches neither a control nor the close box
 * goes to the handler's other_event. ShownWindow shows a window with no handler for as long as it
 * lives, while FltkToolkit::run loops until the handler is finished or the window is hidden. Each
 * toolkit call that shows something first pins FLTK's shared library in memory.
 */
#include "platform/window/tool_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/fltk/control_table.h"
#include "platform/window/message_box.h"
#include "shared/text/cp1252.h"

namespace platform {
namespace {

constexpr int kFontSize = 12;  // fits the 20-pixel rows
// A library that uses FLTK may be unloaded later. FLTK's display connection, its X error
// handlers (installed into Xlib, which the host may keep) and its state shared with a host
// that uses FLTK itself must outlive it, so FLTK's own library is never unloaded.
void keep_fltk_loaded() {
    // dladdr finds the loaded object that holds fl_open_display. dlopen with RTLD_NOLOAD |
    // RTLD_NODELETE then marks that already loaded object as never to be unloaded, without loading
    // anything.
    Dl_info info{};
    void (*some_fltk_function)() = &fl_open_display;
    if (dladdr(reinterpret_cast<void*>(some_fltk_function), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

class ToolWindow final : public Fl_Window, public ToolWindowView {
  public:
    ToolWindow(const ToolWindowLayout& layout, ToolWindowHandler& handler)
        : Fl_Window(layout.x, layout.y, layout.width, layout.height), handler_(handler) {
        copy_label(text::cp1252_to_utf8(layout.title).c_str());
        widgets_ = make_controls(layout.controls, {FL_HELVETICA, kFontSize});
        if (layout.borderless) border(0);
        for (size_t i = 0; i < widgets_.size(); ++i) {
            // The mouse alone uses its controls; typed keys never reach them.
            if (layout.never_focused) widgets_[i]->clear_visible_focus();
            const ControlKind kind = layout.controls[i].kind;
            // Labels and progress bars get no callback, so bindings_ does not line up with the
            // controls; each Binding carries its control's index.
            if (kind == ControlKind::ProgressBar || kind == ControlKind::Label) continue;
            // Heap-allocated, so the address given to FLTK stays valid as bindings_ grows.
            bindings_.push_back(std::make_unique<Binding>(Binding{this, static_cast<int>(i)}));
            widgets_[i]->callback(control_used, bindings_.back().get());
        }
        end();
        callback(close_clicked, this);
    }

    std::string text(int control) const override {
        // Only inputs have text; other controls, and indexes out of range, give an empty text.
        if (auto* input = dynamic_cast<Fl_Input*>(widget(control)))
            return text::utf8_to_cp1252(input->value());
        return {};
    }
    void set_text(int control, std::string_view text) override {
        if (auto* input = dynamic_cast<Fl_Input*>(widget(control)))
            input->value(text::cp1252_to_utf8(text).c_str());
    }
    int value(int control) const override {
        if (auto* slider = dynamic_cast<Fl_Slider*>(widget(control)))
            return static_cast<int>(std::lround(slider->value()));
        if (auto* progress = dynamic_cast<Fl_Progress*>(widget(control)))
            return static_cast<int>(std::lround(progress->value()));
        return 0;
    }
    void set_value(int control, int value) override {
        if (auto* slider = dynamic_cast<Fl_Slider*>(widget(control))) slider->value(value);
        if (auto* progress = dynamic_cast<Fl_Progress*>(widget(control))) progress->value(value);
    }

    int handle(int event) override {
        // Only the outermost call resets and checks the flag; calls nested inside it only pass the
        // event on.
        const bool outer = !in_event_;
        if (outer) in_event_ = true, control_used_ = false;
        const int handled = Fl_Window::handle(event);
        if (outer) {
            in_event_ = false;
            // The flag is set by control_used or close_clicked while the event is handled. Events
            // handled by no control, such as mouse moves, reach other_event unless the handler is
            // already finished.
            if (!control_used_ && !handler_.finished()) handler_.other_event(*this);
        }
        return handled;
    }

  private:
    struct Binding {
        ToolWindow* window;
        int control;
    };

    Fl_Widget* widget(int control) const {
        // Out of range gives nullptr, which the dynamic_casts turn into the accessors' defaults.
        return control >= 0 && control < static_cast<int>(widgets_.size()) ? widgets_[control]
                                                                           : nullptr;
    }

    static void control_used(Fl_Widget*, void* data) {
        auto* b = static_cast<Binding*>(data);
        // Set before the handler runs, so handle() does not report the same event again as
        // other_event.
        b->window->control_used_ = true;
        b->window->handler_.control_used(b->control, *b->window);
    }

    static void close_clicked(Fl_Widget*, void* data) {
        // FLTK also calls this for the Escape key, which must not close the window.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        auto* window = static_cast<ToolWindow*>(data);
        window->control_used_ = true;
        // The window stays open; the handler decides, and run() ends once it is finished.
        window->handler_.close_clicked();
    }

    ToolWindowHandler& handler_;
    std::vector<Fl_Widget*> widgets_;  // owned by the window (its children)
    std::vector<std::unique_ptr<Binding>> bindings_;
    bool in_event_ = false;
    bool control_used_ = false;
};

class ShownWindow final : public ShownToolWindow {
  public:
    explicit ShownWindow(const ToolWindowLayout& layout)
        : window_(std::make_unique<ToolWindow>(layout, no_handler_)) {
        window_->show();
        Fl::check();  // mapped and drawn before the caller goes on
        Fl::flush();
    }
    ~ShownWindow() override {
        window_->hide();
        window_.reset();
        // Flushing makes the window leave the screen at once.
        Fl::flush();
    }

  private:
    NoHandler no_handler_;
    std::unique_ptr<ToolWindow> window_;
};

class FltkToolkit final : public ToolWindowToolkit {
  public:
    bool available() override {
        // FLTK ends the process when it cannot open the display itself; so it is opened
        // here and handed over.
        if (fl_display) return true;
        // A null name opens the display named by the DISPLAY environment variable.
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        fl_open_display(display);
        return true;
    }

    void message_box(std::string_view caption, std::string_view text, BoxIcon icon) override {
        keep_fltk_loaded();
        platform::message_box(std::string(caption), std::string(text), icon);
    }

    std::unique_ptr<ShownToolWindow> show(const ToolWindowLayout& layout) override {
        keep_fltk_loaded();
        return std::make_unique<ShownWindow>(layout);
    }

    void run(const ToolWindowLayout& layout, ToolWindowHandler& handler) override {
        keep_fltk_loaded();
        auto window = std::make_unique<ToolWindow>(layout, handler);
        window->show();
        while (!handler.finished() && window->shown()) Fl::wait();
        window->hide();
        window.reset();
        Fl::flush();
    }
};

}  // namespace

ToolWindowToolkit& fltk_toolkit() {
    // One toolkit per process, built on the first call.
    static FltkToolkit toolkit;
    return toolkit;
}

ToolWindowToolkit& platform_toolkit() {
    return fltk_toolkit();
}

}  // namespace platform
