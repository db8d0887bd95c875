// Told by a library's entry point when Windows unloads the library (FreeLibrary), before the
// library's own clean-up runs. Threads that end from then on do so without the loader lock.
#pragma once

namespace platform {

void note_library_unloading();

}  // namespace platform
