// A host's binding by name, on a built module that has only some of the exports.
#include "modules/api/module_binding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using vantrel::ModuleBinding;

TEST(ModuleBinding, BindsOnlyExportsOfTheModulesOwnFile) {
    ModuleBinding m(PARTIAL_MODULE_PATH);
    const std::set<std::string> present = {"init", "info", "setcommand"};
    // pause and remove are in libc, which the module depends on: neither may be bound.
#define EXPECT_BINDING(name, params, args)                                               \
    if (present.count(#name)) {                                                          \
        EXPECT_NE(m.name, nullptr) << #name;                                             \
    } else {                                                                             \
        EXPECT_EQ(m.name, nullptr) << #name << " bound to something outside the module"; \
    }
    VANTREL_MODULE_EXPORTS(EXPECT_BINDING)
#undef EXPECT_BINDING
    EXPECT_EQ(ModuleBinding::call(m.init), "Vantrel\tPartial-Board\t0\t0\t1\t0\t00000000");
    // A missing export answers "" and calls nothing (libc's pause() would never return,
    // its remove() would delete the file named by the argument).
    ASSERT_EQ(m.pause, nullptr);
    ASSERT_EQ(m.remove, nullptr);
    EXPECT_EQ(ModuleBinding::call(m.pause), "");
    EXPECT_EQ(ModuleBinding::call(m.remove, 1, 2), "");
    for (const char* foreign : {"printf", "malloc", "pause", "remove", "dlopen"})
        EXPECT_EQ(m.library().symbol(foreign), nullptr) << foreign;
}

}  // namespace
