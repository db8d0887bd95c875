// The programs' open and save file requesters: a title, a preset path, and a pattern of the
// form "Description|*.a;*.b|Other|*.*" (the first filter selected). Titles and patterns are
// Windows-1252; the chosen path comes back as UTF-8, as the file system spells it, and is
// meant to be used as it stands. The masks match names in either letter case, and no
// requester warns before a file is replaced.
//
// On Linux the desktop's own file dialog is used where there is one (GTK's, through FLTK),
// else FLTK's, with German texts; an open requester there accepts a name that does not exist
// yet as long as its folder exists. On Windows it is the system's own dialog, which follows
// Windows' own convention: an open requester accepts only a file that exists; it leaves the
// program's current folder as it was.
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class RequesterKind { Open, Save };

// Shows the requester on the calling thread (the one that uses the window system) and waits
// for it. Nothing when the user cancels. An empty preset starts in the current folder.
std::optional<std::string> ask_file(RequesterKind kind, const std::string& title,
                                    const std::string& preset, const std::string& pattern);

}  // namespace platform
