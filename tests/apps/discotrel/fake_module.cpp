// Board modules that the player must refuse (or accept), built several times with
// different answers: FAKE_INFO is what init answers, FAKE_START what start answers;
// without FAKE_START (or FAKE_NO_INIT) the library lacks that export. Every call is
// appended to the file named by DISCOTREL_FAKE_LOG, so a test sees what the player called.
#include <cstdio>
#include <cstdlib>

namespace {
void log_call(const char* what, const char* detail) {
    const char* path = std::getenv("DISCOTREL_FAKE_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "ab")) {
        std::fprintf(f, "%s%s%s\n", what, detail ? " " : "", detail ? detail : "");
        std::fclose(f);
    }
}
}  // namespace

#ifdef _WIN32
#define FAKE_EXPORT __declspec(dllexport)
#else
#define FAKE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

#ifndef FAKE_NO_INIT
FAKE_EXPORT const char* init() {
    log_call("init", nullptr);
    return FAKE_INFO;
}
#endif

#ifdef FAKE_START
FAKE_EXPORT const char* start(int x, int y) {
    char where[32];
    std::snprintf(where, sizeof where, "%d %d", x, y);
    log_call("start", where);
    return FAKE_START;
}
#endif

FAKE_EXPORT const char* setcommand(const char* line) {
    log_call("setcommand", line);
    return "";
}

FAKE_EXPORT const char* stop() {
    log_call("stop", nullptr);
    return "closed";
}
}
