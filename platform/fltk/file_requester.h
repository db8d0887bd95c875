// File requesters as the programs describe them: a title, a pattern of the form
// "Description|*.a;*.b" (the first pattern selected), no default name. Texts are
// Windows-1252; the chosen name comes back as the file system spells it (UTF-8) and is
// meant to be used as it stands.
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class RequesterKind { Open, Save };

// Shows the requester on the calling thread (the one that uses FLTK) and waits for it.
// Nothing when the user cancels.
std::optional<std::string> ask_file(RequesterKind kind, const std::string& title,
                                    const std::string& pattern);

// The pattern in FLTK's filter syntax: "Description (*.a)" or "Description (*.{a,b})".
// "*.*" means every file, as it does for the programs' users, so it becomes "*".
std::string requester_filter(const std::string& pattern);

}  // namespace platform
