// A host as small as they come, for the test console: loads Pelmora.dll by name, says so and
// ends. Started with "test" as its first parameter, its load runs the module's console.
#include <windows.h>

#include <cstdio>

int main() {
    HMODULE module = LoadLibraryW(L"Pelmora.dll");
    std::printf("%s\n", module ? "loaded" : "not loaded");
    std::fflush(stdout);
    if (module) FreeLibrary(module);
    return module ? 0 : 1;
}
