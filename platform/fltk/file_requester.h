// The programs' open and save file requesters: a title, a preset path, and a pattern of the
// form "Description|*.a;*.b|Other|*.*" (the first filter selected). The desktop's own file
// dialog is used where there is one (GTK's, through FLTK), else FLTK's, with German texts.
// Either way the masks match names in either letter case, an open requester accepts a name
// that does not exist yet as long as its folder exists, and no requester warns before a file
// is replaced. Titles and patterns are Windows-1252; the chosen path comes back as the file
// system spells it and is meant to be used as it stands.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class RequesterKind { Open, Save };

// One filter of a pattern: its description (UTF-8) and its masks as one FLTK glob in which
// every letter matches either case ("*.bmp" gives "*.[bB][mM][pP]", two masks "{m1,m2}");
// "*.*" means every file, as it does for the programs' users, and gives "*".
struct RequesterFilter {
    std::string description;
    std::string glob;
    bool operator==(const RequesterFilter&) const = default;
};
std::vector<RequesterFilter> requester_filters(const std::string& pattern);

// Shows the requester on the calling thread (the one that uses FLTK) and waits for it.
// Nothing when the user cancels. An empty preset starts in the current folder.
std::optional<std::string> ask_file(RequesterKind kind, const std::string& title,
                                    const std::string& preset, const std::string& pattern);

}  // namespace platform
