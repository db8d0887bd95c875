/*
 * Activates this module's own manifest on the calling thread. OwnContext builds an activation
 * context once, on first use, from the manifest resource of the module that holds this code.
 * OwnManifestScope activates that context on construction and deactivates it by its cookie on
 * destruction. If the module or resource is not found, or the context cannot be made, the handle
 * stays invalid and the scope does nothing.
 */
#include "platform/win32/activation_context.h"

namespace platform {
namespace {

// ISOLATIONAWARE_MANIFEST_RESOURCE_ID and RT_MANIFEST as numbers (the headers give them as
// narrow resource names).
constexpr WORD kLibraryManifestId = 2;
constexpr WORD kManifestType = 24;

// The library's activation context, made once from its manifest resource and released when
// the library goes.
class OwnContext {
  public:
    OwnContext() {
        HMODULE self = nullptr;
        // The address of instance finds the module this code lives in rather than the host
        // executable, and the module's reference count is left unchanged.
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&instance), &self))
            return;
        if (!FindResourceW(self, MAKEINTRESOURCEW(kLibraryManifestId),
                           MAKEINTRESOURCEW(kManifestType)))
            return;
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.hModule = self;
        request.lpResourceName = MAKEINTRESOURCEW(kLibraryManifestId);
        handle_ = CreateActCtxW(&request);
    }
    ~OwnContext() {
        if (handle_ != INVALID_HANDLE_VALUE) ReleaseActCtx(handle_);
    }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;

    HANDLE handle() const { return handle_; }

    static OwnContext& instance() {
        static OwnContext context;
        return context;
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

OwnManifestScope::OwnManifestScope() {
    const HANDLE context = OwnContext::instance().handle();
    active_ = context != INVALID_HANDLE_VALUE && ActivateActCtx(context, &cookie_);
}

OwnManifestScope::~OwnManifestScope() {
    if (active_) DeactivateActCtx(0, cookie_);
}

}  // namespace platform
