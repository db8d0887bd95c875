// What the IDE's logic asks of its windows. The FLTK windows implement it; tests script it.
// All texts are Windows-1252.
#pragma once

#include <cstdint>
#include <string>

#include "apps/quillon/compiler_answers.h"
#include "apps/quillon/menu_table.h"
#include "platform/os/child_process.h"

namespace quillon {

class IdePorts {
  public:
    virtual ~IdePorts() = default;

    // The editor's text: lines ended by LF alone (the source file's own ending is the
    // logic's business).
    virtual std::string editor_text() = 0;
    virtual void set_editor_text(const std::string& text) = 0;
    virtual void set_title(const std::string& title) = 0;
    virtual void set_compiler_status(const std::string& text) = 0;
    virtual void show_box(const std::string& caption, const std::string& text, BoxKind kind) = 0;

    // File requesters; `pattern` pairs names and patterns with "|" ("Name|*.pb;*.pbi|...").
    // The chosen path, or empty when the requester was cancelled.
    virtual std::string open_requester(const std::string& title, const std::string& preset,
                                       const std::string& pattern) = 0;
    virtual std::string save_requester(const std::string& title, const std::string& preset,
                                       const std::string& pattern) = 0;

    // The check mark of a menu item and the pressed state of a tool bar button.
    virtual void show_check_mark(Item item, bool on) = 0;
    virtual void show_pressed(Item button, bool on) = 0;

    // The main window's state as the preferences store it (0, maximized, minimized).
    virtual int64_t window_state() = 0;
    virtual void set_window_state(int64_t state) = 0;

    // Opens the settings window, closing an open one first.
    virtual void open_settings() = 0;

    // The compiler's answers come through this waitable (platform::kNoWaitable: none any
    // more), so that the loop can wake for them without a window event.
    virtual void watch_answers(platform::Waitable /*answers*/) {}
};

}  // namespace quillon
