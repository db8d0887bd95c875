/*
 * Loads a shared library with dlopen and keeps its handle until destruction, which closes it. A
 * name without a slash is tried first in the program's own folder, and then through the normal
 * search. symbol looks names up in that handle.
 */
#include "shared_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace platform {

std::string program_folder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If /proc/self/exe cannot be read, the current folder is used, so a bare name is tried as
    // ./name first.
    if (ec) return "./";
    return exe.parent_path().string() + "/";
}

SharedLibrary::SharedLibrary(const std::string& name) {
    // RTLD_NOW: a module with a missing dependency fails here, not on its first call.
    if (name.find('/') == std::string::npos) {
        std::string own = program_folder() + name;
        if (access(own.c_str(), F_OK) == 0) {
            handle_ = dlopen(own.c_str(), RTLD_NOW | RTLD_LOCAL);
            path_ = own;
        }
    }
    // A copy beside the program that exists but fails to load still falls through to the plain
    // name.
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

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace platform
