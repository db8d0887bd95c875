// A small fixed-layout tool window (buttons, sliders, text entries, progress bars, labels,
// check boxes, drop-down lists) whose controls and behaviour come from outside as data and a
// handler. The board modules' test console and the input stub are built on it; the window
// system stays behind this header. Its control table (ControlPlace rows) also lays out the
// programs' own FLTK windows, through platform/fltk/control_table.h.
//
// Everything here runs on the calling thread, which becomes the thread that uses FLTK for the
// time of the call. Texts are Windows-1252.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/window/message_box.h"

namespace platform {

enum class ControlKind { Button, Slider, TextEntry, ProgressBar, Label, CheckBox, DropDownList };

// One control of a window: its kind and place. A window's controls are a table of these, in
// the order of the keyboard's focus; the table's index of a control names it.
struct ControlPlace {
    ControlKind kind;
    int x, y, width, height;                    // inside the window's client area
    const char* text;                           // label, or the entry's first text
    int minimum = 0, maximum = 0, initial = 0;  // slider and progress bar
};

struct ToolWindowLayout {
    const char* title;
    int x, y, width, height;  // client area; the window is not resizable
    std::span<const ControlPlace> controls;
    bool borderless = false;  // no title bar and no border: the controls are the whole window
    // Never takes the keyboard's focus, neither when it opens nor when it is clicked: what the
    // user types stays with the window that had it. Meant for windows of push buttons, which
    // the mouse alone presses then.
    bool never_focused = false;
};

// The controls of an open tool window, addressed by their index in ToolWindowLayout::controls.
class ToolWindowView {
  public:
    virtual ~ToolWindowView() = default;
    virtual std::string text(int control) const = 0;  // a text entry's text
    virtual void set_text(int control, std::string_view text) = 0;
    virtual int value(int control) const = 0;  // a slider's or progress bar's value
    virtual void set_value(int control, int value) = 0;
};

class ToolWindowHandler {
  public:
    virtual ~ToolWindowHandler() = default;
    // A button was pressed, a slider moved, or a text entry was used.
    virtual void control_used(int control, ToolWindowView& view) = 0;
    // Any other event of the window.
    virtual void other_event(ToolWindowView& view) = 0;
    virtual void close_clicked() = 0;
    // Checked after every event; the window's loop ends once it answers true.
    virtual bool finished() const = 0;
};

// Stands in for a handler where a window has no behaviour.
class NoHandler final : public ToolWindowHandler {
  public:
    void control_used(int, ToolWindowView&) override {}
    void other_event(ToolWindowView&) override {}
    void close_clicked() override {}
    bool finished() const override { return false; }
};

// A tool window that is on screen for as long as this object lives. It has no event loop of
// its own: it is drawn when shown and answers only while a message box waits.
class ShownToolWindow {
  public:
    virtual ~ShownToolWindow() = default;
};

// The boxes and the window a tool-window user needs; tests substitute their own.
class ToolWindowToolkit {
  public:
    virtual ~ToolWindowToolkit() = default;
    // Whether windows can be opened at all (there is a display to open them on).
    virtual bool available() = 0;
    // A box with an OK button, returning once the user has closed it.
    virtual void message_box(std::string_view caption, std::string_view text,
                             BoxIcon icon = BoxIcon::Information) = 0;
    // Opens the window, serves its events until handler.finished(), then closes and deletes
    // it, so that nothing of it needs serving once this returns.
    virtual void run(const ToolWindowLayout& layout, ToolWindowHandler& handler) = 0;
    // Opens the window and draws it, and returns at once.
    virtual std::unique_ptr<ShownToolWindow> show(const ToolWindowLayout& layout) = 0;
};

// The FLTK implementation. After a run, FLTK stays usable by the rest of the process, and
// its library stays loaded for the process's lifetime: the connection it opened and the X
// error handlers it installed outlive any library that pulled FLTK in.
ToolWindowToolkit& fltk_toolkit();

// This platform's toolkit: FLTK on Linux, native controls on Windows.
ToolWindowToolkit& platform_toolkit();

}  // namespace platform
