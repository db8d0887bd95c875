// The DLLs' own tables, read from the loaded images: exactly the board exports by their plain
// names and nothing else, and no library beside Windows' own that a host would have to ship.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>

#include "modules/api/vantrel_module.h"

namespace {

struct LoadedImage {
    explicit LoadedImage(const char* name)
        : module(LoadLibraryW(std::wstring(name, name + strlen(name)).c_str())) {}
    ~LoadedImage() {
        if (module) FreeLibrary(module);
    }
    template <class T>
    const T* at(DWORD rva) const {
        return reinterpret_cast<const T*>(reinterpret_cast<const char*>(module) + rva);
    }
    const IMAGE_DATA_DIRECTORY& directory(int entry) const {
        const auto* dos = at<IMAGE_DOS_HEADER>(0);
        const auto* nt = at<IMAGE_NT_HEADERS64>(static_cast<DWORD>(dos->e_lfanew));
        return nt->OptionalHeader.DataDirectory[entry];
    }
    HMODULE module;
};

std::set<std::string> export_names(const LoadedImage& image) {
    std::set<std::string> names;
    const auto& dir = image.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (!dir.VirtualAddress) return names;
    const auto* exports = image.at<IMAGE_EXPORT_DIRECTORY>(dir.VirtualAddress);
    const auto* name_rvas = image.at<DWORD>(exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.insert(image.at<char>(name_rvas[i]));
    // Every function has a name: nothing exported by number alone.
    EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames);
    return names;
}

std::set<std::string> imported_libraries(const LoadedImage& image) {
    std::set<std::string> names;
    const auto& dir = image.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (const auto* d = image.at<IMAGE_IMPORT_DESCRIPTOR>(dir.VirtualAddress); d->Name; ++d) {
        std::string name = image.at<char>(d->Name);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        names.insert(name);
    }
    return names;
}

class ModuleImage : public ::testing::TestWithParam<const char*> {};

TEST_P(ModuleImage, ExportsExactlyTheBoardInterfaceByPlainNames) {
    LoadedImage image(GetParam());
    ASSERT_NE(image.module, nullptr);
    std::set<std::string> expected;
#define VANTREL_NAME(name, params, args) expected.insert(#name);
    VANTREL_MODULE_EXPORTS(VANTREL_NAME)
#undef VANTREL_NAME
    ASSERT_EQ(expected.size(), 22u);
    EXPECT_EQ(export_names(image), expected);
    for (const std::string& name : expected)
        EXPECT_NE(GetProcAddress(image.module, name.c_str()), nullptr) << name;
}

TEST_P(ModuleImage, NeedsNoLibraryBesideWindowsOwn) {
    LoadedImage image(GetParam());
    ASSERT_NE(image.module, nullptr);
    const std::set<std::string> system = {"kernel32.dll", "user32.dll",  "gdi32.dll",
                                          "msvcrt.dll",   "shell32.dll", "comctl32.dll"};
    for (const std::string& name : imported_libraries(image))
        EXPECT_TRUE(system.count(name)) << GetParam() << " needs " << name;
}

INSTANTIATE_TEST_SUITE_P(Boards, ModuleImage, ::testing::Values("Pelmora.dll", "Quistel.dll"));

}  // namespace
