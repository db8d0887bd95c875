#include "platform/win32/window_class.h"

namespace platform {

WindowClass::WindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background) : name_(name) {
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(procedure), &instance_);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance_;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = background;
    window_class.lpszClassName = name;
    // A window left from an earlier start still has the class: it is the same code.
    RegisterClassExW(&window_class);
}

}  // namespace platform
