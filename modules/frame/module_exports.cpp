// The 22 C exports of a board module, each forwarding to the module's one frame.
// Compiled into each module library; the module defines this_module().
//
// Two export names (pause, remove) are also C library functions, so each export is defined
// under a private C++ name and given its plain symbol name through an assembler label.
#include <cstdlib>

#include "modules/api/vantrel_module.h"
#include "modules/frame/module_frame.h"
#include "modules/frame/test_console.h"

namespace vantrel {
ModuleFrame& this_module();
}

#define VANTREL_DEFINE_EXPORT(name, params, args)                        \
    extern "C" __attribute__((visibility("default")))                    \
    const char* vantrel_export_##name params __asm__(#name);             \
    extern "C" const char* vantrel_export_##name params {                \
        try {                                                            \
            vantrel::ModuleFrame& frame = vantrel::this_module();        \
            [&](auto... a) { frame.recorder().note(#name, a...); } args; \
            return frame.name args;                                      \
        } catch (...) {                                                  \
            return "error";                                              \
        }                                                                \
    }
VANTREL_MODULE_EXPORTS(VANTREL_DEFINE_EXPORT)
#undef VANTREL_DEFINE_EXPORT

// A host started with "test" gets the module's test console while the library loads; the
// load, and with it the host, goes on once the console has ended. The console runs on the
// loading thread, so the display thread it starts must never need the loader (no dlopen,
// dlsym or first use of a not yet loaded library on that thread). It runs among the library's
// constructors: the boards' tables are constant-initialised and the board and frame are
// function-local statics, so nothing it reaches is still waiting for its initialiser.
//
// A host started with VANTREL_RECORD=FILE in its environment has every call into the module
// recorded in FILE, as a script that vantrel-send plays back.
__attribute__((constructor)) static void vantrel_module_loaded() {
    if (const char* path = std::getenv("VANTREL_RECORD"); path && *path)
        vantrel::this_module().record_calls_to(path);
    vantrel::run_test_console_if_asked(vantrel::this_module());
}
