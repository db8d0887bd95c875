// The editor's behaviour behind its window: the working picture and what each menu item does.
// Everything the user sees or is asked goes through its EditorPorts, so the editor runs the
// same under the real window and under a test.
#pragma once

#include <optional>
#include <string>

#include "apps/pixlane/bw_picture.h"
#include "apps/pixlane/editor_ports.h"
#include "apps/pixlane/file_kinds.h"

namespace pixlane {

// The display picture is the working picture enlarged this many times.
inline constexpr int kDisplayScale = 5;

class Editor {
  public:
    explicit Editor(EditorPorts& ports) : ports_(ports) {}

    // Runs a menu item by its identifier (0..11); other identifiers do nothing.
    void run_item(int id);

    const std::optional<BwPicture>& working_picture() const { return working_; }

  private:
    void load(const FileKindEntry& entry);
    void save(const FileKindEntry& entry);

    EditorPorts& ports_;
    std::optional<BwPicture> working_;
};

// Message texts (Windows-1252).
inline constexpr const char* kErrorCaption = "Fehler";
std::string unreadable_file_text(const std::string& path);
std::string no_picture_text();

}  // namespace pixlane
