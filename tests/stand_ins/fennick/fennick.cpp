// Stand-in for the outside Fennick input library: it loads and unloads cleanly and does
// nothing else. When FENNICK_TRACE names a file, it appends "loaded" and "unloaded" to it,
// so that tests can see a program load and release it.
#include <cstdio>
#include <cstdlib>

namespace {

void trace(const char* what) {
    const char* path = std::getenv("FENNICK_TRACE");
    if (!path || !*path) return;
    if (std::FILE* f = std::fopen(path, "ab")) {
        std::fprintf(f, "%s\n", what);
        std::fclose(f);
    }
}

__attribute__((constructor)) void loaded() {
    trace("loaded");
}
__attribute__((destructor)) void unloaded() {
    trace("unloaded");
}

}  // namespace

#ifdef _WIN32
#define FENNICK_EXPORT __declspec(dllexport)
#else
#define FENNICK_EXPORT __attribute__((visibility("default")))
#endif

// The stand-in's one export, for hosts that want to tell it from the real library.
extern "C" FENNICK_EXPORT const char* fennick_version() {
    return "Fennick placeholder 0.0.0";
}
