#include "apps/quillon/drive_paths.h"

#include <cstdlib>

#include "platform/os/process_arguments.h"
#include "shared/text/cp1252.h"

namespace quillon {

namespace {

// Each system's drive "C:\" and the separator of its paths. On Windows it is the drive
// itself, where the compiler and the debugger look for the same files; elsewhere a folder
// below the home folder stands for it.
#ifdef _WIN32
constexpr const char* kDriveRoot = "C:\\";
constexpr const char* kDriveBelowHome = nullptr;
#else
constexpr const char* kDriveRoot = nullptr;
constexpr const char* kDriveBelowHome = "/.local/share/quillon";
#endif

// Every match of `pattern` that begins at an index >= `first` is replaced; the text before
// `first` stays as it is.
std::string replace_from(std::string_view text, size_t first, std::string_view pattern,
                         std::string_view replacement) {
    std::string out(text.substr(0, first));
    size_t i = first;
    while (i < text.size()) {
        if (i + pattern.size() <= text.size() &&
            text::cp1252_equal_ignoring_case(text.substr(i, pattern.size()), pattern)) {
            out += replacement;
            i += pattern.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Both separators become the system's own.
std::string with_slashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\' || c == '/') c = kSeparator;
    }
    return out;
}

}  // namespace

std::string drive_root() {
    std::string root = platform::environment_path("QUILLON_DRIVE_C");
    if (!root.empty()) {
        // As it is given: only a missing separator at its end is added.
    } else if (kDriveRoot) {
        root = kDriveRoot;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        root = std::string(home) + kDriveBelowHome;
    } else {
        root = std::string(kDriveBelowHome).substr(1);
    }
    // A root given with "/" on Windows is one of its paths too.
    if (kSeparator != '/') root = with_slashes(root);
    if (root.back() != '/' && root.back() != '\\') root += kSeparator;
    return root;
}

std::string drive_path(std::string_view windows_name) {
    return drive_root() + with_slashes(windows_name);
}

std::string native_path(std::string_view path) {
    if (path.size() >= 3 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':' &&
        (path[2] == '\\' || path[2] == '/')) {
        return drive_path(path.substr(3));
    }
    if (path.size() >= 2 && path[0] == '.' && (path[1] == '\\' || path[1] == '/')) {
        return with_slashes(path.substr(2));
    }
    return with_slashes(path);
}

std::string platform_path(std::string_view cp1252_path) {
    // native_path looks at ASCII only, so it reads the UTF-8 form as it would the original.
    return native_path(text::cp1252_to_utf8(cp1252_path));
}

std::string folder_of(std::string_view path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string replace_source_ending(std::string_view path, std::string_view ending) {
    const auto tail_start = [](size_t size, size_t tail) { return size > tail ? size - tail : 0; };
    std::string step = replace_from(path, tail_start(path.size(), 5), ".pbi", ending);
    return replace_from(step, tail_start(step.size(), 4), ".pb", ending);
}

}  // namespace quillon
