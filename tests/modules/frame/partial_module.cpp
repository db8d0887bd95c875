// A board module with only three of the exports (init, info, setcommand). Like every module it
// depends on libc, and libc has its own pause() and remove(): a host must not take those for
// the module's.
#include <cstdio>

namespace {
char answer[64];
}

extern "C" {

__attribute__((visibility("default"))) const char* init() {
    std::snprintf(answer, sizeof answer, "Vantrel\tPartial-Board\t0\t0\t%d\t0\t00000000", 1);
    return answer;
}

__attribute__((visibility("default"))) const char* info() {
    return "Partial board";
}

__attribute__((visibility("default"))) const char* setcommand(const char*) {
    return "";
}
}
