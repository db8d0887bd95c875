// The file requesters on Windows: the system's own open and save dialogs. The pattern's pairs
// become the dialog's filter list (the first selected); the system matches its masks in either
// letter case. The chosen path comes back as UTF-8 (wide_text.h), whatever letters it holds.
#include "platform/window/file_requester.h"

#include <windows.h>
// The other Windows headers build on windows.h.
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "platform/win32/wide_text.h"

namespace platform {
namespace {

// Room for the longest path the system takes (\\?\ paths), not MAX_PATH's 260.
constexpr size_t kPathCapacity = 32768;

// "Description|*.a;*.b|Other|*.*" as the dialog takes it: each description and its masks
// ended by a NUL, the list by one more. A description without masks stands for every file.
std::wstring dialog_filter(const std::string& pattern) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = pattern.find('|', start);
        parts.push_back(widen(pattern.substr(start, at - start)));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    std::wstring filter;
    for (size_t i = 0; i < parts.size(); i += 2) {
        filter += parts[i] + L'\0';
        filter += (i + 1 < parts.size() ? parts[i + 1] : std::wstring(L"*.*")) + L'\0';
    }
    return filter + L'\0';
}

}  // namespace

std::optional<std::string> ask_file(RequesterKind kind, const std::string& title,
                                    const std::string& preset, const std::string& pattern) {
    const std::wstring filter = dialog_filter(pattern);
    const std::wstring caption = widen(title);
    std::vector<wchar_t> name(kPathCapacity, L'\0');
    const std::wstring start = widen_path(preset);
    std::copy_n(start.begin(), std::min(start.size(), name.size() - 1), name.begin());

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    // Modal to the program's active window (the one whose menu asked), as a requester is.
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrTitle = caption.c_str();
    // The program's current folder stays as it was; no question before a file is replaced
    // (the programs replace the files they are told to); an open requester takes only a file
    // that exists, Windows' own convention.
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
                   (kind == RequesterKind::Open ? OFN_FILEMUSTEXIST : 0);
    const BOOL chosen =
        kind == RequesterKind::Open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog);
    if (!chosen || name[0] == L'\0') return std::nullopt;
    return narrow_path(name.data());
}

}  // namespace platform
