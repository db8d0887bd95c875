// What starting a child process takes on Windows, for every caller in the platform: handles
// closed with their scope, the command line built by the rules the child's C runtime parses
// it with, and the child started with exactly the handles it is given.
//
// A handle the caller keeps is never inheritable: another thread's CreateProcess would
// otherwise hand it on, and a pipe whose write end lives on in some other process never ends.
// The child's own ends are made inheritable just before the start and listed, so it inherits
// those and nothing else.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Closed at the end of the scope, whatever path leaves it.
class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    ~OwnedHandle() { close(); }
    HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }
    bool valid() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }
    void close() {
        if (valid()) CloseHandle(handle_);
        handle_ = nullptr;
    }

  private:
    HANDLE handle_ = nullptr;
};

bool make_inheritable(const OwnedHandle& handle);

// The child's standard error: the caller's, duplicated inheritable, so the child's messages
// reach the same place as on Linux; the null device when the caller has none.
OwnedHandle child_error_stream();

// The command line whose parse (CommandLineToArgvW, the C runtime's) gives back `program`
// and `arguments` exactly: arguments with blanks or quotes are quoted, backslashes before a
// quote doubled.
std::wstring command_line_of(const std::wstring& program,
                             const std::vector<std::wstring>& arguments);

struct ChildStart {
    const std::wstring& program;      // the file itself: no search, no ".exe" added
    std::wstring command_line;        // as command_line_of() builds it
    const wchar_t* folder = nullptr;  // the working folder; null: ours
    DWORD flags = 0;                  // CREATE_SUSPENDED, CREATE_NO_WINDOW, ...
    bool hidden = false;              // its first window is not shown
    // Standard input, output and error (all three, each inheritable), or none: then the
    // child inherits nothing.
    std::span<const HANDLE> standard_handles = {};
};

// Starts the child; false (GetLastError() tells why) when it cannot be started.
bool start_child(ChildStart start, PROCESS_INFORMATION* process);

}  // namespace platform
