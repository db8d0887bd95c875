// Libraries loaded by their full path: LoadLibraryExW with LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
// LOAD_LIBRARY_SEARCH_SYSTEM32 takes a fully qualified path with backslashes only
// (GetFullPathNameW makes one) and finds the library's own dependencies beside it and in
// System32, never in the current folder or on PATH, where anyone may have put a library of
// the same name. Paths stay wide; they cross the portable interface as UTF-8 (wide_text.h).
#include "platform/os/shared_library.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {
namespace {

constexpr DWORD kBesideAndSystem = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

std::wstring program_file_wide() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring program_folder_wide() {
    const std::wstring path = program_file_wide();
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The fully qualified form of a path, every slash a backslash; empty when there is none.
std::wstring full_path(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return {};
    std::wstring full(n, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (written == 0 || written >= n) return {};
    full.resize(written);
    return full;
}

}  // namespace

std::string program_file() {
    const std::wstring file = program_file_wide();
    return file.empty() ? std::string() : narrow_path(file);
}

std::string program_folder() {
    const std::wstring folder = program_folder_wide();
    return folder.empty() ? ".\\" : narrow_path(folder);
}

// The family's files lie beside its programs on Windows.
std::string family_file(const std::string& name) {
    const std::wstring folder = program_folder_wide();
    if (folder.empty()) return {};
    const std::wstring candidate = folder + widen_path(name);
    if (GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
    return narrow_path(candidate);
}

SharedLibrary::SharedLibrary(const std::string& name) {
    // A bare name is the program's own file first, as on Linux; then the system's safe search
    // (the program's folder, System32, folders the program added), never the current folder.
    const bool bare = name.find_first_of("\\/:") == std::string::npos;
    const std::string beside_program = bare ? family_file(name) : std::string();
    if (bare && beside_program.empty()) {
        handle_ =
            LoadLibraryExW(widen_path(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        path_ = name;
    } else {
        const std::wstring full = full_path(widen_path(bare ? beside_program : name));
        if (!full.empty()) handle_ = LoadLibraryExW(full.c_str(), nullptr, kBesideAndSystem);
        path_ = full.empty() ? name : narrow_path(full);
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
