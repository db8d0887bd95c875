// The Expanded-Modull-Console: a window from which every export of a board module can be
// tried by hand. It runs at the host's first call into the module, when the host was started
// with "test" as its first parameter, and that call is answered once it has ended.
#pragma once

#include "modules/frame/module_frame.h"
#include "platform/window/tool_window.h"

namespace vantrel {

// The console's controls; each names its row in the control table.
enum class ConsoleControl {
    Run,
    Pause,
    Resume,
    Exit,
    PrioritySlider,
    Send,
    CommandField,
    Get,
    MessageField,
    GetPosi,
    SetPosi,
    GetSize,
    SetSize,
    XField,
    YField,
    WidthField,
    HeightField,
    ProgressBar,
    StatusField,
    ResultField,
    Count
};

// The console window: title, place, size and the control table.
const platform::ToolWindowLayout& console_window_spec();

// The console's state and the actions of its controls, calling the module's exports.
class TestConsole final : public platform::ToolWindowHandler {
  public:
    TestConsole(ModuleFrame& module, platform::ToolWindowToolkit& toolkit)
        : module_(module), toolkit_(toolkit) {}

    void control_used(int control, platform::ToolWindowView& view) override;
    void other_event(platform::ToolWindowView& view) override;
    void close_clicked() override { exit_ = true; }
    bool finished() const override { return exit_; }

    // The control actions, one per row of the action table.
    void run(platform::ToolWindowView& view);
    void pause(platform::ToolWindowView& view);
    void resume(platform::ToolWindowView& view);
    void exit(platform::ToolWindowView& view);
    void priority(platform::ToolWindowView& view);
    void send(platform::ToolWindowView& view);
    void get(platform::ToolWindowView& view);
    void get_position(platform::ToolWindowView& view);
    void set_position(platform::ToolWindowView& view);
    void get_size(platform::ToolWindowView& view);
    void set_size(platform::ToolWindowView& view);

  private:
    ModuleFrame& module_;
    platform::ToolWindowToolkit& toolkit_;
    bool exit_ = false;
};

// What a load in test mode does: init, the "info" box, then the console until it ends.
void run_test_console(ModuleFrame& module, platform::ToolWindowToolkit& toolkit);

// Runs the console with the platform's toolkit if the host's first parameter is "test" and there is
// a display. Called once, at the first export call; never throws.
void run_test_console_if_asked(ModuleFrame& module) noexcept;

}  // namespace vantrel
