// The host's command line as Windows keeps it, split by Windows' own rules.
#include "platform/os/process_arguments.h"

#include <windows.h>
// The other Windows headers build on windows.h.
#include <shellapi.h>

#include <cstdlib>

#include "platform/win32/wide_text.h"

namespace platform {

std::string first_process_argument() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return {};
    std::string first = count > 1 ? narrow(arguments[1]) : std::string();
    LocalFree(arguments);
    return first;
}

std::string environment_path(const char* name) {
    const wchar_t* value = _wgetenv(widen(name).c_str());
    return value ? narrow_path(value) : "";
}

}  // namespace platform
