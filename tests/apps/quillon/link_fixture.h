// Scripted compilers for the link tests: copies of the scripted stand-in program, each with
// its own short script, written into a private folder and started as real child processes
// (the same on every system); and a recorder of what the link asks of its window.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/quillon/compiler_link.h"
#include "tests/stand_ins/quillon/stand_in_program.h"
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

// Writes the scripted program with `script` packed in at `name` below `folder` (folders made
// as needed), ready to run, and returns its path. The commands are listed in
// tests/stand_ins/quillon/scripted_program.cpp.
inline std::string scripted(const ScratchFolder& folder, const std::filesystem::path& name,
                            const std::string& script) {
    namespace fs = std::filesystem;
    static const std::optional<std::string> player = stand_in::read_file(QUILLON_SCRIPTED_PROGRAM);
    EXPECT_TRUE(player) << "no scripted program at " << QUILLON_SCRIPTED_PROGRAM;
    const fs::path file = (folder.path() / name).make_preferred();
    fs::create_directories(file.parent_path());
    test_support::write_file(file, stand_in::pack_program(player.value_or(""), script));
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
    return file.string();
}

}  // namespace quillon_test
