// A host's binding of a board module: the library and its 22 exports, looked up by name.
// An export the library lacks stays nullptr; call() then answers "".
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "modules/api/vantrel_module.h"
#include "platform/os/shared_library.h"

namespace vantrel {

// The interface this binding was written for. A changed export list that keeps the version, or
// a raised version that nobody checked against the binding, stops the build here.
inline constexpr int kBoundModuleAbiVersion = 1;
inline constexpr int kBoundModuleExportCount = 22;
static_assert(VANTREL_MODULE_ABI_VERSION == kBoundModuleAbiVersion,
              "vantrel_module.h has a new interface version: check the binding and raise "
              "kBoundModuleAbiVersion");
#define VANTREL_COUNT_EXPORT(name, params, args) +1
static_assert((0 VANTREL_MODULE_EXPORTS(VANTREL_COUNT_EXPORT)) == kBoundModuleExportCount,
              "the export list changed: raise VANTREL_MODULE_ABI_VERSION and the binding's");
#undef VANTREL_COUNT_EXPORT

class ModuleBinding {
  public:
    // Loads the module (throws platform::LibraryError) and binds every export it has.
    explicit ModuleBinding(const std::string& path)
        : library_(std::make_unique<platform::SharedLibrary>(path)) {
#define VANTREL_BIND(name, params, args) name = library_->function<vantrel_##name##_fn>(#name);
        VANTREL_MODULE_EXPORTS(VANTREL_BIND)
#undef VANTREL_BIND
    }

#define VANTREL_POINTER(name, params, args) vantrel_##name##_fn name = nullptr;
    VANTREL_MODULE_EXPORTS(VANTREL_POINTER)
#undef VANTREL_POINTER

    // Calls an export if the module has it; its answer copied, or "" when it is missing.
    template <class Fn, class... Args>
    static std::string call(Fn fn, Args&&... args) {
        if (!fn) return {};
        const char* answer = fn(std::forward<Args>(args)...);
        return answer ? answer : "";
    }

    const platform::SharedLibrary& library() const {
        return *library_;
    }

  private:
    std::unique_ptr<platform::SharedLibrary> library_;
};

}  // namespace vantrel
