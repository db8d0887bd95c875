// LoadLibrary, GetProcAddress and FreeLibrary.
#include "platform/os/shared_library.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

std::string program_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return ".\\";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? ".\\" : narrow(path.substr(0, slash + 1));
}

// The family's files lie beside its programs on Windows.
std::string family_file(const std::string& name) {
    const std::string candidate = program_folder() + name;
    if (GetFileAttributesW(widen(candidate).c_str()) == INVALID_FILE_ATTRIBUTES) return {};
    return candidate;
}

SharedLibrary::SharedLibrary(const std::string& name) {
    // A bare name is the program's own file first, as on Linux; then Windows' own search.
    if (name.find_first_of("\\/:") == std::string::npos) {
        if (std::string found = family_file(name); !found.empty()) {
            handle_ = LoadLibraryExW(widen(found).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            path_ = found;
        }
    }
    if (!handle_) {
        handle_ = LoadLibraryW(widen(name).c_str());
        path_ = name;
    }
    if (!handle_)
        throw LibraryError("cannot load " + name + ": " + system_error_text(GetLastError()));
}

SharedLibrary::~SharedLibrary() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace platform
