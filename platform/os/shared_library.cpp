#include "platform/os/shared_library.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>

namespace platform {

std::string program_file() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string program_folder() {
    const std::string exe = program_file();
    if (exe.empty()) return "./";
    return std::filesystem::path(exe).parent_path().string() + "/";
}

std::string family_file(const std::string& name) {
    for (const std::string& folder :
         {program_folder(), program_folder() + VANTREL_MODULE_DIR_FROM_BIN "/"}) {
        std::string candidate = folder + name;
        if (access(candidate.c_str(), F_OK) == 0) return candidate;
    }
    return {};
}

SharedLibrary::SharedLibrary(const std::string& name) {
    // RTLD_NOW: a module with a missing dependency fails here, not on its first call.
    if (name.find('/') == std::string::npos) {
        if (std::string found = family_file(name); !found.empty()) {
            handle_ = dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
            path_ = found;
        }
    }
    if (!handle_) {
        handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        path_ = name;
    }
    if (!handle_) {
        const char* why = dlerror();
        throw LibraryError("cannot load " + name + ": " + (why ? why : "unknown error"));
    }
}

SharedLibrary::~SharedLibrary() {
    if (handle_) dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const {
    // dlsym on a handle also searches the libraries this one depends on: a module without
    // `pause` would hand out libc's pause(). Only a symbol inside the library's own file
    // counts.
    void* address = dlsym(handle_, name);
    if (!address) return nullptr;
    link_map* own = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &own) != 0 || !own) return nullptr;
    Dl_info where{};
    link_map* home = nullptr;
    if (!dladdr1(address, &where, reinterpret_cast<void**>(&home), RTLD_DL_LINKMAP) || !home)
        return nullptr;
    return home == own ? address : nullptr;
}

}  // namespace platform
