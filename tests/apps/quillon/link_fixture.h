// Scripted compilers for the link tests: copies of the scripted stand-in program, each with
// its own short script, written into a private folder and started as real child processes
// (the same on every system); and a recorder of what the link asks of its window.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/quillon/compiler_link.h"
#include "tests/stand_ins/quillon/scripted_copies.h"
#include "tests/support/scratch_folder.h"

namespace quillon_test {

struct Event {
    Event(std::string what_, std::string text_, std::string caption_ = {},
          quillon::BoxKind kind_ = quillon::BoxKind::Plain)
        : what(std::move(what_)),
          text(std::move(text_)),
          caption(std::move(caption_)),
          kind(kind_) {}
    std::string what;  // "title", "status", "box", "compiled"
    std::string text;
    std::string caption;
    quillon::BoxKind kind = quillon::BoxKind::Plain;
    bool operator==(const Event&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << e.what << "(" << e.caption << "|" << e.text << "|" << static_cast<int>(e.kind)
               << ")";
}

class RecordedEvents : public quillon::CompilerLinkEvents {
  public:
    void set_title(const std::string& title) override { events.push_back({"title", title}); }
    void set_compiler_status(const std::string& text) override {
        events.push_back({"status", text});
    }
    void show_box(const std::string& caption, const std::string& text,
                  quillon::BoxKind kind) override {
        events.push_back({"box", text, caption, kind});
    }
    void compiled() override { events.push_back({"compiled", {}}); }
    std::vector<Event> take() { return std::exchange(events, {}); }
    std::vector<Event> events;
};

using test_support::ScratchFolder;

using stand_in::scripted;

}  // namespace quillon_test
