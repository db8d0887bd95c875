// The IDE's preferences file "C:\PureBasic.ini": opened at start and after each debugger
// run, closed before a debugger run and at quit. Closing writes the file back only when a
// key was written since it was opened; a file opened read-only is not written (silently).
#pragma once

#include <string>

#include "apps/quillon/preferences.h"
#include "platform/os/held_file.h"

namespace quillon {

class PreferencesFile {
  public:
    explicit PreferencesFile(std::string path) : path_(std::move(path)) {}

    // Opens the file, or creates it empty when it cannot be opened. False when neither works.
    bool open();
    // Writes back when modified and writable, then releases the file.
    void close();

    bool is_open() const { return file_.access() != platform::HeldFile::Access::NotOpen; }
    PreferencesDocument& document() { return document_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    platform::HeldFile file_;
    PreferencesDocument document_;
};

}  // namespace quillon
