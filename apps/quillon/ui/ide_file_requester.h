// Open and save file requesters with a title, a preset path and filter patterns.
#pragma once

#include <string>

namespace quillon {

// Filter patterns in the system's form ("Name|*.pb;*.pbi|Alle Datein|*.*") in FLTK's form
// ("Name ({*.pb,*.pbi})\tAlle Datein (*)"); "*.*" means every file.
std::string fltk_filter(const std::string& pattern);

// Shows the requester and waits for it; the chosen path, or empty when cancelled. Paths are
// the file system's bytes; the title and the pattern are Windows-1252.
std::string file_requester(bool save, const std::string& title, const std::string& preset,
                           const std::string& pattern);

}  // namespace quillon
