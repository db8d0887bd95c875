// wmain (linked with -municode): the arguments as Windows keeps them, in UTF-16, made UTF-8
// for program_main. SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS) before
// anything loads: every later load, the system's own included, searches the program's folder,
// System32 and the folders the program adds, never the current folder or PATH. The standard
// streams are connected first (standard_streams.h), so a window program's lines are not lost.
#include "platform/os/program_entry.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/standard_streams.h"
#include "platform/win32/wide_text.h"

int wmain(int argc, wchar_t** argv) {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    platform::reach_standard_streams();
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.push_back(platform::narrow_path(argv[i]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return program_main(argc, pointers.data());
}
