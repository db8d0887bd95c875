// The entry point of a DLL built on this layer. The C++ runtime calls it before it runs the
// library's static destructors, so those see the unload already noted.
#include <windows.h>

#include "library_unload.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // reserved is null for FreeLibrary; at the process's end the other threads are gone anyway.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) platform::note_library_unloading();
    return TRUE;
}
