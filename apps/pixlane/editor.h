// The editor's behaviour behind its window: the working picture and what each menu item does.
// Everything the user sees or is asked goes through EditorUi, so the editor runs the same
// under the real window and under a test.
#pragma once

#include <optional>
#include <string>

#include "apps/pixlane/bw_picture.h"
#include "apps/pixlane/file_kinds.h"

namespace pixlane {

// The display picture is the working picture enlarged this many times.
inline constexpr int kDisplayScale = 5;

class EditorUi {
  public:
    virtual ~EditorUi() = default;
    // A file requester with a title and a pattern ("Description|*.a;*.b", the first pattern
    // selected, no default name). Nothing when cancelled. Texts are Windows-1252; the name is
    // returned as the window system gives it and used as it stands.
    virtual std::optional<std::string> ask_open(const std::string& title,
                                                const std::string& pattern) = 0;
    virtual std::optional<std::string> ask_save(const std::string& title,
                                                const std::string& pattern) = 0;
    // A message box with the error icon, modal until closed.
    virtual void show_error(const std::string& caption, const std::string& text) = 0;
    // Replaces the picture shown in the window.
    virtual void show_picture(const RgbImage& display) = 0;
};

class Editor {
  public:
    explicit Editor(EditorUi& ui) : ui_(ui) {}

    // Runs a menu item by its identifier (0..11); other identifiers do nothing.
    void run_item(int id);

    const std::optional<BwPicture>& working_picture() const { return working_; }

  private:
    void load(const FileKindEntry& entry);
    void save(const FileKindEntry& entry);

    EditorUi& ui_;
    std::optional<BwPicture> working_;
};

// Message texts (Windows-1252).
inline constexpr const char* kErrorCaption = "Fehler";
std::string unreadable_file_text(const std::string& path);
std::string no_picture_text();

}  // namespace pixlane
