// The console's exit window on Windows: the platform's tool window built from the exit
// window's control table. Message boxes need no hand-over to the window's thread here: a
// Windows message box runs its own loop on whichever thread asks for it, and EXIT stays usable
// meanwhile.
#include "apps/lumadex/ui/exit_window.h"

#include "apps/lumadex/ui/exit_window_layout.h"
#include "platform/window/tool_window.h"

namespace lumadex {

namespace {

class ExitHandler final : public platform::ToolWindowHandler {
  public:
    explicit ExitHandler(const std::function<void()>& on_exit) : on_exit_(on_exit) {}
    void control_used(int control, platform::ToolWindowView&) override {
        if (control != kExitButton || clicked_) return;
        clicked_ = true;
        on_exit_();
    }
    void other_event(platform::ToolWindowView&) override {}
    void close_clicked() override {}
    bool finished() const override { return clicked_; }

  private:
    const std::function<void()>& on_exit_;
    bool clicked_ = false;
};

}  // namespace

void ExitWindow::run(const std::function<void()>& on_exit, void (*)()) {
    ExitHandler handler(on_exit);
    platform::platform_toolkit().run(kExitWindowLayout, handler);
}

void ExitWindow::message_box_from_other_thread(const std::string& caption, const std::string& text,
                                               platform::BoxIcon icon) {
    platform::message_box(caption, text, icon, platform::BoxModality::Modeless);
}

}  // namespace lumadex
