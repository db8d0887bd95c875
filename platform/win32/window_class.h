// A window class of the library that holds this code (a module's DLL): classes belong to the
// library's instance. Unregistered again with the last window of its owner, so a library that
// is unloaded and loaded again registers its new code under the same name.
#pragma once

#include <windows.h>

namespace platform {

class WindowClass {
  public:
    WindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background = nullptr);
    // Fails harmlessly while a window of the class is still up (another start's, say).
    ~WindowClass() { UnregisterClassW(name_, instance_); }
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;

    HINSTANCE instance() const { return instance_; }
    const wchar_t* name() const { return name_; }

  private:
    const wchar_t* name_;
    HINSTANCE instance_ = nullptr;
};

}  // namespace platform
