// The 22 C exports of a board module, each forwarding to the module's one frame.
// Compiled into each module library; the module defines this_module().
//
// Two export names (pause, remove) are also C library functions, so each export is defined
// under a private C++ name and given its plain symbol name through an assembler label.
#include "module_frame.h"
#include "vantrel_module.h"

namespace vantrel {
ModuleFrame& this_module();
}

#define VANTREL_DEFINE_EXPORT(name, params, args)                                        \
    extern "C" __attribute__((visibility("default"))) const char* vantrel_export_##name \
        params __asm__(#name);                                                           \
    extern "C" const char* vantrel_export_##name params {                               \
        try {                                                                            \
            return vantrel::this_module().name args;                                     \
        } catch (...) {                                                                  \
            return "error";                                                              \
        }                                                                                \
    }
VANTREL_MODULE_EXPORTS(VANTREL_DEFINE_EXPORT)
#undef VANTREL_DEFINE_EXPORT
