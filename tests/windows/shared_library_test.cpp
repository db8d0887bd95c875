// Libraries loaded on Windows as a host loads a module: by their full path, from folders with
// any letters, and never from a library someone put into the current folder or onto PATH.
#include "platform/os/shared_library.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/win32/wide_text.h"
#include "tests/windows/wide_scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::LibraryError;
using platform::SharedLibrary;
using windows_test::WideScratchFolder;

// The module under a name no system library has, so only a planted copy could answer it.
const std::wstring kPlanted = L"VantrelPlanted.dll";

// Sets the current folder or PATH for the test's duration.
class CurrentFolder {
  public:
    explicit CurrentFolder(const fs::path& folder) : before_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(before_); }

  private:
    fs::path before_;
};

class PathVariable {
  public:
    explicit PathVariable(const fs::path& folder) {
        std::wstring before(32767, L'\0');
        before.resize(GetEnvironmentVariableW(L"PATH", before.data(), 32767));
        before_ = before;
        SetEnvironmentVariableW(L"PATH", (folder.wstring() + L";" + before).c_str());
    }
    ~PathVariable() { SetEnvironmentVariableW(L"PATH", before_.c_str()); }

  private:
    std::wstring before_;
};

TEST(SharedLibrarySearch, APlantedLibraryIsNotLoadedByItsBareName) {
    WideScratchFolder folder(L"planted");
    folder.copy_in(L"Pelmora.dll", kPlanted);
    const std::string bare = platform::narrow_path(kPlanted);
    {
        CurrentFolder in(folder.path());
        EXPECT_THROW(SharedLibrary{bare}, LibraryError) << "loaded from the current folder";
        // The same file named by its path is the user's choice, and loads.
        EXPECT_NO_THROW(SharedLibrary{".\\" + bare});
        EXPECT_NO_THROW(SharedLibrary{"./" + bare});
    }
    {
        PathVariable on(folder.path());
        EXPECT_THROW(SharedLibrary{bare}, LibraryError) << "loaded from PATH";
    }
}

TEST(SharedLibraryPaths, AModuleInAFolderWithAnyLettersLoadsByItsPath) {
    const std::wstring kFolders[] = {L"Jiří", L"Ĳssel Ωmega", L"日本"};
    for (const std::wstring& name : kFolders) {
        WideScratchFolder folder(name);
        const fs::path module = folder.copy_in(L"Pelmora.dll");
        const std::string path = platform::narrow_path(module.wstring());
        SCOPED_TRACE(path);
        try {
            SharedLibrary library(path);
            EXPECT_NE(library.symbol("init"), nullptr);
            // Loaded from that very file, its path given back unchanged.
            EXPECT_EQ(library.path(), path);
            EXPECT_NE(GetModuleHandleW(module.wstring().c_str()), nullptr);
        } catch (const LibraryError& e) {
            ADD_FAILURE() << e.what();
        }
        // With forward slashes, as a user may type it.
        std::string forward = path;
        for (char& c : forward)
            if (c == '\\') c = '/';
        EXPECT_NO_THROW(SharedLibrary{forward});
    }
}

}  // namespace
