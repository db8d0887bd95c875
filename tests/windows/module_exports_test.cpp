// The images' own tables, read from the mapped files: the board DLLs export exactly the board
// interface by plain names, and no DLL or program of the family needs a library beside Windows'
// own that an installation would have to ship.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "modules/api/vantrel_module.h"

namespace {

// Mapped as an image without running or resolving anything, so programs can be read too. Such a
// handle carries a flag in its low bits; the image starts at the handle without them.
struct LoadedImage {
    explicit LoadedImage(const char* name)
        : module(LoadLibraryExW(std::wstring(name, name + strlen(name)).c_str(), nullptr,
                                LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~LoadedImage() {
        if (module) FreeLibrary(module);
    }
    template <class T>
    const T* at(DWORD rva) const {
        const auto base = reinterpret_cast<const char*>(reinterpret_cast<UINT_PTR>(module) &
                                                        ~static_cast<UINT_PTR>(3));
        return reinterpret_cast<const T*>(base + rva);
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

// Windows' own libraries: present on every Windows machine, never shipped with the family.
const std::set<std::string> kWindowsOwnLibraries = {
    "kernel32.dll", "user32.dll", "gdi32.dll",    "msvcrt.dll", "shell32.dll",      "comctl32.dll",
    "comdlg32.dll", "winmm.dll",  "advapi32.dll", "ole32.dll",  "windowscodecs.dll"};

class ModuleImage : public ::testing::TestWithParam<const char*> {};

TEST_P(ModuleImage, ExportsExactlyTheBoardInterfaceByPlainNames) {
    LoadedImage image(GetParam());
    ASSERT_NE(image.module, nullptr);
    // Resolved for real here: the names must lead to functions a host can call.
    HMODULE loaded =
        LoadLibraryW(std::wstring(GetParam(), GetParam() + strlen(GetParam())).c_str());
    ASSERT_NE(loaded, nullptr);
    std::set<std::string> expected;
#define VANTREL_NAME(name, params, args) expected.insert(#name);
    VANTREL_MODULE_EXPORTS(VANTREL_NAME)
#undef VANTREL_NAME
    ASSERT_EQ(expected.size(), 22u);
    EXPECT_EQ(export_names(image), expected);
    for (const std::string& name : expected)
        EXPECT_NE(GetProcAddress(loaded, name.c_str()), nullptr) << name;
    FreeLibrary(loaded);
}

INSTANTIATE_TEST_SUITE_P(Boards, ModuleImage, ::testing::Values("Pelmora.dll", "Quistel.dll"));

class FamilyImage : public ::testing::TestWithParam<const char*> {};

TEST_P(FamilyImage, NeedsNoLibraryBesideWindowsOwn) {
    LoadedImage image(GetParam());
    ASSERT_NE(image.module, nullptr) << GetParam() << " is missing or no image";
    const std::set<std::string> imported = imported_libraries(image);
    EXPECT_TRUE(imported.count("kernel32.dll")) << "the import table was not read";
    for (const std::string& name : imported)
        EXPECT_TRUE(kWindowsOwnLibraries.count(name)) << GetParam() << " needs " << name;
}

// FAMILY_IMAGES: every DLL and program the build installs, by file name.
INSTANTIATE_TEST_SUITE_P(Installed, FamilyImage,
                         ::testing::ValuesIn(std::vector<const char*>{FAMILY_IMAGES}));

}  // namespace
