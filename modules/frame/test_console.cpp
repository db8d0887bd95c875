/*
 * Runs an interactive console window that drives a ModuleFrame through its export methods when the
 * process's first argument is "test". Each control's kind and position come from kControls, and
 * its action from kActions. Both tables are indexed by ConsoleControl, so control_used dispatches
 * a control id by plain lookup. Actions put an export's answer into the result or coordinate
 * fields, and other_event refreshes the status text and progress bar. run_test_console calls init
 * and shows the info text before the window opens.
 */
#include "modules/frame/test_console.h"

#include <string>
#include <string_view>

#include "modules/frame/command_line.h"
#include "platform/os/process_arguments.h"

namespace vantrel {
namespace {

using platform::ControlKind;
using platform::ControlPlace;
using platform::ToolWindowView;
using C = ConsoleControl;

// Rows must follow ConsoleControl order, because a control's id is its row index. The four buttons
// fill the 400-wide top row at 100 dots each.
constexpr ControlPlace kControls[] = {
    /* Run            */ {ControlKind::Button, 0, 0, 100, 30, "Run"},
    /* Pause          */ {ControlKind::Button, 100, 0, 100, 30, "Pause"},
    /* Resume         */ {ControlKind::Button, 200, 0, 100, 30, "Resume"},
    /* Exit           */ {ControlKind::Button, 300, 0, 100, 30, "Exit"},
    /* PrioritySlider */ {ControlKind::Slider, 0, 30, 400, 20, "", 0, 32, 8},
    /* Send           */ {ControlKind::Button, 0, 50, 50, 20, "Send"},
    /* CommandField   */ {ControlKind::TextEntry, 50, 50, 350, 20, ""},
    /* Get            */ {ControlKind::Button, 0, 70, 50, 20, "Get"},
    /* MessageField   */ {ControlKind::TextEntry, 50, 70, 350, 20, ""},
    /* GetPosi        */ {ControlKind::Button, 0, 90, 50, 20, "GetPosi"},
    /* SetPosi        */ {ControlKind::Button, 50, 90, 50, 20, "SetPosi"},
    /* GetSize        */ {ControlKind::Button, 100, 90, 50, 20, "GetSize"},
    /* SetSize        */ {ControlKind::Button, 150, 90, 50, 20, "SetSize"},
    /* XField         */ {ControlKind::TextEntry, 200, 90, 50, 20, ""},
    /* YField         */ {ControlKind::TextEntry, 250, 90, 50, 20, ""},
    /* WidthField     */ {ControlKind::TextEntry, 300, 90, 50, 20, ""},
    /* HeightField    */ {ControlKind::TextEntry, 350, 90, 50, 20, ""},
    /* ProgressBar    */ {ControlKind::ProgressBar, 0, 140, 400, 20, "", 0, 100, 0},
    /* StatusField    */ {ControlKind::TextEntry, 0, 160, 400, 20, ""},
    /* ResultField    */ {ControlKind::TextEntry, 0, 180, 400, 20, ""},
};
// Adding a control to the enum without a row stops the build here.
static_assert(std::size(kControls) == static_cast<size_t>(C::Count));

using Action = void (TestConsole::*)(ToolWindowView&);
// Entries and the progress bar have no action of their own.
constexpr Action kActions[] = {
    /* Run            */ &TestConsole::run,
    /* Pause          */ &TestConsole::pause,
    /* Resume         */ &TestConsole::resume,
    /* Exit           */ &TestConsole::exit,
    /* PrioritySlider */ &TestConsole::priority,
    /* Send           */ &TestConsole::send,
    /* CommandField   */ nullptr,
    /* Get            */ &TestConsole::get,
    /* MessageField   */ nullptr,
    /* GetPosi        */ &TestConsole::get_position,
    /* SetPosi        */ &TestConsole::set_position,
    /* GetSize        */ &TestConsole::get_size,
    /* SetSize        */ &TestConsole::set_size,
    /* XField         */ nullptr,
    /* YField         */ nullptr,
    /* WidthField     */ nullptr,
    /* HeightField    */ nullptr,
    /* ProgressBar    */ nullptr,
    /* StatusField    */ nullptr,
    /* ResultField    */ nullptr,
};
static_assert(std::size(kActions) == static_cast<size_t>(C::Count));

// The 400 by 200 size fits the controls: the lowest row, ResultField, ends at y = 180 + 20.
constexpr platform::ToolWindowLayout kWindow{
    "Vantrel Emulator - Expanded-Modull-Console", 0, 0, 400, 200, kControls};

constexpr int id(C control) {
    return static_cast<int>(control);
}

// Field n (from 1) of a TAB-separated result.
std::string field(std::string_view text, int n) {
    // A missing field comes back empty. For example, "error" from move() gives "error" as field 1
    // and an empty field 2.
    return std::string(CommandLine(text).field(n));
}

std::int32_t number(const ToolWindowView& view, C control) {
    // Entry text such as "$10" reads as 16, and an empty or non-numeric entry reads as 0.
    return parse_number(view.text(id(control)));
}

}  // namespace

const platform::ToolWindowLayout& console_window_spec() {
    return kWindow;
}

void TestConsole::control_used(int control, ToolWindowView& view) {
    // Ids outside the table are ignored, and rows with a null action (the entries and the bar) do
    // nothing.
    if (control < 0 || control >= id(C::Count)) return;
    if (const Action action = kActions[control]) (this->*action)(view);
}

void TestConsole::other_event(ToolWindowView& view) {
    view.set_text(id(C::StatusField), module_.status());
    // progress() answers "100.00", which reads as 100 because parse_number stops at the '.'. It
    // answers "error" when stopped, which reads as 0 because 'e' is not a decimal digit.
    view.set_value(id(C::ProgressBar), parse_number(module_.progress()));
}

void TestConsole::run(ToolWindowView& view) {
    view.set_text(id(C::ResultField), module_.start(0, 250));
    // The slider's value is applied right after start. A slider at 0 leaves the priority as it is,
    // since priority() sets only a non-zero value.
    module_.priority(view.value(id(C::PrioritySlider)));
}

void TestConsole::pause(ToolWindowView& view) {
    view.set_text(id(C::ResultField), module_.pause());
}

void TestConsole::resume(ToolWindowView& view) {
    view.set_text(id(C::ResultField), module_.resume());
}

void TestConsole::exit(ToolWindowView&) {
    const std::string closed = module_.stop();
    toolkit_.message_box("Program exiting ...", closed);
    exit_ = true;
}

void TestConsole::priority(ToolWindowView& view) {
    // The result field shows the priority from before the slider's value was applied.
    view.set_text(id(C::ResultField), module_.priority(view.value(id(C::PrioritySlider))));
}

void TestConsole::send(ToolWindowView& view) {
    std::string line = view.text(id(C::CommandField));
    for (char& c : line)
        if (static_cast<unsigned char>(c) == 0xB0) c = '\t';  // "°" separates the fields
    view.set_text(id(C::ResultField), module_.setcommand(line.c_str()));
}

void TestConsole::get(ToolWindowView& view) {
    view.set_text(id(C::MessageField), module_.getmessage());
}

void TestConsole::get_position(ToolWindowView& view) {
    // Each move() call refills the frame's one result buffer. field copies out its part before the
    // next call overwrites it.
    view.set_text(id(C::XField), field(module_.move(), 1));
    view.set_text(id(C::YField), field(module_.move(), 2));
}

void TestConsole::set_position(ToolWindowView& view) {
    // Empty or non-numeric entries move the window to 0.
    view.set_text(id(C::ResultField),
                  module_.remove(number(view, C::XField), number(view, C::YField)));
}

void TestConsole::get_size(ToolWindowView& view) {
    view.set_text(id(C::WidthField), field(module_.size(), 1));
    view.set_text(id(C::HeightField), field(module_.size(), 2));
}

void TestConsole::set_size(ToolWindowView& view) {
    // The size never changes; the answer is the board's cannot_resize text or error.
    view.set_text(id(C::ResultField),
                  module_.resize(number(view, C::WidthField), number(view, C::HeightField)));
}

void run_test_console(ModuleFrame& module, platform::ToolWindowToolkit& toolkit) {
    // init comes first so the info box and the first Run find the blocks and the picture in place.
    module.init();
    toolkit.message_box("info", std::string(module.info()));
    TestConsole console(module, toolkit);
    // console lives only in this frame, so it must not be used after toolkit.run returns.
    toolkit.run(kWindow, console);
}

void run_test_console_if_asked(ModuleFrame& module) noexcept {
    // Every exception from init, the toolkit or the console ends here, which keeps the noexcept
    // promise.
    try {
        // Without a display there is no console; the module loads as usual.
        if (platform::first_process_argument() != "test") return;
        platform::ToolWindowToolkit& toolkit = platform::platform_toolkit();
        if (toolkit.available()) run_test_console(module, toolkit);
    } catch (...) {
        // A console that cannot open must not keep the host from loading the module.
    }
}

}  // namespace vantrel
