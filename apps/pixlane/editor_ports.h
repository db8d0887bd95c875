// What the picture editor needs from its window: file requesters, the error box and the
// display. The window (ui/) implements it; the tests script it. Texts are Windows-1252.
#pragma once

#include <optional>
#include <string>

#include "apps/pixlane/bw_picture.h"

namespace pixlane {

class EditorPorts {
  public:
    virtual ~EditorPorts() = default;
    // A file requester with a title and a pattern ("Description|*.a;*.b", the first pattern
    // selected, no default name). Nothing when cancelled. The name is returned as the window
    // system gives it and used as it stands.
    virtual std::optional<std::string> ask_open(const std::string& title,
                                                const std::string& pattern) = 0;
    virtual std::optional<std::string> ask_save(const std::string& title,
                                                const std::string& pattern) = 0;
    // A message box with the error icon, modal until closed.
    virtual void show_error(const std::string& caption, const std::string& text) = 0;
    // Replaces the picture shown in the window.
    virtual void show_picture(const RgbImage& display) = 0;
};

}  // namespace pixlane
