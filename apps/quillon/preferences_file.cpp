/*
 * Loads the document from the held file on open, and on close writes it back through the same file
 * only when it was modified.
 */
#include "apps/quillon/preferences_file.h"

namespace quillon {

bool PreferencesFile::open() {
    file_ = platform::HeldFile::take(path_);
    document_ = PreferencesDocument::parse(file_.contents());
    return is_open();
}

void PreferencesFile::close() {
    if (!is_open()) return;
    if (document_.modified()) file_.replace(document_.serialize());
    file_.release();
}

}  // namespace quillon
