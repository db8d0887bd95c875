// A loaded shared library (a board module, the Fennick library). Non-copyable: the
// constructor loads or throws with a clear message, the destructor unloads.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class LibraryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SharedLibrary {
  public:
    // A name without a slash is searched in the program's own folder first, then in the
    // family's installed module folder, then by the normal library search (on Windows the
    // safe one, without the current folder and PATH); a path with a slash is loaded as it
    // stands. Paths are UTF-8 on Windows.
    explicit SharedLibrary(const std::string& name);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of an export, or nullptr when the library has none of that name. Symbols
    // of the libraries it depends on (libc's pause or remove) are not its exports.
    void* symbol(const char* name) const;
    template <class Fn>
    Fn function(const char* name) const {
        return reinterpret_cast<Fn>(symbol(name));
    }

    const std::string& path() const { return path_; }

  private:
    void* handle_ = nullptr;
    std::string path_;
};

// The running program's own file, fully qualified; empty when the system does not say.
std::string program_file();

// The folder of the running program, with a trailing slash.
std::string program_folder();

// Where one of the family's own files (a module, a helper program) is: in the program's own
// folder, else in the family's installed folder. Empty when it is in neither.
std::string family_file(const std::string& name);

}  // namespace platform
