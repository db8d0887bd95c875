// The manifest of the library that holds this code (resource ISOLATIONAWARE_MANIFEST_RESOURCE_ID,
// library.manifest), activated on the calling thread for as long as the object lives. Windows
// of the common controls made meanwhile are those of version 6, whatever the host's own
// manifest says; in a program, or a library without the resource, nothing changes.
#pragma once

#include <windows.h>

namespace platform {

class OwnManifestScope {
  public:
    OwnManifestScope();
    ~OwnManifestScope();
    OwnManifestScope(const OwnManifestScope&) = delete;
    OwnManifestScope& operator=(const OwnManifestScope&) = delete;

    bool active() const { return active_; }

  private:
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

}  // namespace platform
