// The 22 C exports of a board module, each forwarding to the module's one frame.
// Compiled into each module library; the module defines this_module().
//
// Two export names (pause, remove) are also C library functions, so each export is defined
// under a private C++ name and given its plain symbol name through an assembler label.
#include <atomic>
#include <cstdlib>
#include <thread>

#include "modules/api/vantrel_module.h"
#include "modules/frame/module_frame.h"
#include "modules/frame/test_console.h"
#include "platform/os/process_arguments.h"
#include "platform/os/thread_priority.h"

namespace vantrel {
ModuleFrame& this_module();
}

namespace {

// What a host's environment asks of the module, done once, at the first export call and
// before that call is carried out, never while the library loads: a load holds the system's
// loader lock, under which no thread can begin or end (DllMain: do not create or wait for
// threads), so a console running there could not open the board window its Run button starts.
//
// A host started with VANTREL_RECORD=FILE in its environment has every call into the module
// recorded in FILE, as a script that vantrel-send plays back. A host started with "test" gets
// the module's test console; the first call, and with it the host, goes on once the console
// has ended.
enum FirstCall : int { kNotYet, kUnderWay, kDone };
std::atomic<int> first_call{kNotYet};
std::atomic<int> first_caller{0};  // the thread that runs it, while it runs

vantrel::ModuleFrame& frame_for_call() {
    vantrel::ModuleFrame& frame = vantrel::this_module();
    if (first_call.load(std::memory_order_acquire) == kDone) return frame;
    const int caller = platform::current_thread_id();
    int expected = kNotYet;
    if (first_call.compare_exchange_strong(expected, kUnderWay, std::memory_order_acq_rel)) {
        first_caller.store(caller, std::memory_order_release);
        try {
            if (const std::string path = platform::environment_path("VANTREL_RECORD");
                !path.empty())
                frame.record_calls_to(path);
        } catch (...) {
            // No memory for the recorder: the module serves the host without recording.
        }
        vantrel::run_test_console_if_asked(frame);  // never throws
        first_call.store(kDone, std::memory_order_release);
    } else if (first_caller.load(std::memory_order_acquire) != caller) {
        // Hosts call from one thread at a time; one that does not still waits for the console.
        // The console's own thread may call again from the host's handlers that the console's
        // event loop runs: that call is served at once.
        while (first_call.load(std::memory_order_acquire) != kDone) std::this_thread::yield();
    }
    return frame;
}

}  // namespace

#define VANTREL_DEFINE_EXPORT(name, params, args)                        \
    extern "C" __attribute__((visibility("default")))                    \
    const char* vantrel_export_##name params __asm__(#name);             \
    extern "C" const char* vantrel_export_##name params {                \
        try {                                                            \
            vantrel::ModuleFrame& frame = frame_for_call();              \
            [&](auto... a) { frame.recorder().note(#name, a...); } args; \
            return frame.name args;                                      \
        } catch (...) {                                                  \
            return "error";                                              \
        }                                                                \
    }
VANTREL_MODULE_EXPORTS(VANTREL_DEFINE_EXPORT)
#undef VANTREL_DEFINE_EXPORT
