/*
 * Prepares and starts child processes. It can make a handle inheritable and give the child a
 * standard error stream. It quotes a command line so that the child's parser reads each argument
 * back unchanged. The child it starts inherits only the three standard handles it is given.
 */
#include "platform/win32/child_handles.h"

#include <cstdint>

namespace platform {

bool make_inheritable(const OwnedHandle& handle) {
    return SetHandleInformation(handle.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != 0;
}

OwnedHandle child_error_stream() {
    OwnedHandle handle;
    const HANDLE ours = GetStdHandle(STD_ERROR_HANDLE);
    // The parent's own standard error is duplicated as inheritable when it is a real handle;
    // otherwise the child is given NUL to write to.
    if (ours && ours != INVALID_HANDLE_VALUE && GetFileType(ours) != FILE_TYPE_UNKNOWN &&
        DuplicateHandle(GetCurrentProcess(), ours, GetCurrentProcess(), handle.out(), 0, TRUE,
                        DUPLICATE_SAME_ACCESS))
        return handle;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return OwnedHandle(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr));
}

namespace {

// One argument as the parser reads it back: backslashes are literal except before a quote,
// where each stands for half of a doubled run; a quote inside is escaped.
void append_argument(std::wstring& line, const std::wstring& argument) {
    // An argument without spaces, tabs, newlines, vertical tabs or quotes goes in bare; an empty
    // one still gets quotes, so it is not lost.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote every backslash is doubled and the quote escaped; elsewhere they stay.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // The closing quote follows: the run before it is doubled.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::wstring command_line_of(const std::wstring& program,
                             const std::vector<std::wstring>& arguments) {
    // The program's name is read up to the next quote, without escapes; a path holds none.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) {
        line += L' ';
        append_argument(line, argument);
    }
    return line;
}

bool start_child(ChildStart start, PROCESS_INFORMATION* process) {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    if (start.hidden) {
        startup.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
        startup.StartupInfo.wShowWindow = SW_HIDE;
    }
    std::vector<uint8_t> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST attributes = nullptr;
    std::vector<HANDLE> inherited(start.standard_handles.begin(), start.standard_handles.end());
    const bool inherits = !inherited.empty();
    if (inherits) {
        // Either exactly three handles (input, output, error) or none; any other count fails with
        // ERROR_INVALID_PARAMETER before anything is allocated.
        if (inherited.size() != 3) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        SIZE_T size = 0;
        // This first call only reports the size that a list of one attribute needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage.resize(size);
        attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
        // The handle list limits inheritance to these three handles, even though inheritance is
        // switched on for the whole CreateProcessW call.
        if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                       inherited.data(), inherited.size() * sizeof(HANDLE), nullptr,
                                       nullptr)) {
            DeleteProcThreadAttributeList(attributes);
            return false;
        }
        startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = inherited[0];
        startup.StartupInfo.hStdOutput = inherited[1];
        startup.StartupInfo.hStdError = inherited[2];
        startup.lpAttributeList = attributes;
    }
    const bool started =
        CreateProcessW(start.program.c_str(), start.command_line.data(), nullptr, nullptr, inherits,
                       start.flags | (inherits ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
                       start.folder, &startup.StartupInfo, process) != 0;
    if (attributes) {
        // The error is kept across the cleanup, so a caller that reads GetLastError after a failed
        // start sees CreateProcessW's error.
        const DWORD error = GetLastError();
        DeleteProcThreadAttributeList(attributes);
        SetLastError(error);
    }
    return started;
}

}  // namespace platform
