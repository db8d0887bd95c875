// helmsdeck.exe as a user starts it: copied into a folder of its own, with or without
// "Vantrel Emulator\Fennick.dll" beside it, started from another current folder. The library
// is found beside the program only; without it the "Fehler" box names the download site.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "apps/helmsdeck/input_stub.h"
#include "platform/win32/wide_text.h"
#include "tests/windows/wide_scratch_folder.h"
#include "tests/windows/window_probe.h"
#include "tests/windows/wine_child_process.h"

namespace {

namespace fs = std::filesystem;
using windows_test::Child;
using windows_test::WideScratchFolder;

constexpr const wchar_t* kTitle = L"Helmsdeck v0.0.1";
constexpr const wchar_t* kBoxCaption = L"Fehler";
constexpr const char* kHost = "http://mirror.test";

// What the library folder holds, beside the program or in the current folder.
enum class Library { None, Placeholder, NotALibrary };

void place_library(const fs::path& folder, Library library) {
    if (library == Library::None) return;
    fs::create_directory(folder / L"Vantrel Emulator");
    const fs::path to = folder / L"Vantrel Emulator" / L"Fennick.dll";
    if (library == Library::Placeholder)
        fs::copy_file(WideScratchFolder::programs_folder() / L"Fennick.dll", to,
                      fs::copy_options::overwrite_existing);
    else
        std::ofstream(to) << "not a library";
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One run of the program: a copy in a folder with any letters, started from another folder,
// with the download site and the placeholder's trace file in its environment.
class StubRun {
  public:
    StubRun(Library beside_program, Library in_current_folder) {
        const fs::path program = program_folder_.copy_in(L"helmsdeck.exe");
        place_library(program_folder_.path(), beside_program);
        place_library(current_folder_.path(), in_current_folder);
        trace_ = current_folder_.path() / L"trace.txt";
        SetEnvironmentVariableW(L"HELMSDECK_DOWNLOAD_HOST", platform::widen(kHost).c_str());
        SetEnvironmentVariableW(L"FENNICK_TRACE", trace_.c_str());
        const fs::path before = fs::current_path();
        fs::current_path(current_folder_.path());
        child_ = std::make_unique<Child>(L"\"" + program.wstring() + L"\"");
        fs::current_path(before);
        SetEnvironmentVariableW(L"FENNICK_TRACE", nullptr);
        SetEnvironmentVariableW(L"HELMSDECK_DOWNLOAD_HOST", nullptr);
    }
    Child& child() { return *child_; }
    std::string trace() const { return read_text(trace_); }

  private:
    WideScratchFolder program_folder_{L"Jiří"}, current_folder_{L"Arbeit"};
    fs::path trace_;
    std::unique_ptr<Child> child_;
};

TEST(Helmsdeck, WithThePlaceholderBesideItLoadsAndUnloadsItWithoutABox) {
    StubRun run(Library::Placeholder, Library::None);
    ASSERT_TRUE(run.child().started());
    EXPECT_EQ(run.child().exit_code(), 0u);
    // A box that came anyway is closed, so that the program can end.
    const HWND box = FindWindowW(nullptr, kBoxCaption);
    EXPECT_EQ(box, nullptr) << "the library was not found";
    if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(run.trace(), "loaded\nunloaded\n");
}

// Every way the library can be missing from the program's folder ends in the same box, over
// the open window, and exit code 0 once the user has closed it.
TEST(Helmsdeck, WithoutTheLibraryBesideItShowsTheBoxWithTheDownloadSite) {
    struct Case {
        const char* name;
        Library beside_program, in_current_folder;
    };
    const Case cases[] = {
        {"no library folder", Library::None, Library::None},
        {"a file that is no library", Library::NotALibrary, Library::None},
        {"the library only in the current folder", Library::None, Library::Placeholder},
    };
    const std::wstring expected_text =
        platform::widen(helmsdeck::missing_library_text(helmsdeck::download_host(kHost)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StubRun run(c.beside_program, c.in_current_folder);
        ASSERT_TRUE(run.child().started());
        const HWND box = windows_test::wait_for_window(kBoxCaption);
        ASSERT_NE(box, nullptr) << "no box";
        // The box is found as soon as it exists, before its text is in.
        windows_test::wait_until([&] { return !windows_test::box_text(box).empty(); });
        EXPECT_EQ(windows_test::box_text(box), expected_text);
        const HWND window = FindWindowW(nullptr, kTitle);
        ASSERT_NE(window, nullptr) << "the window stays while the box is open";
        RECT inner{};
        GetClientRect(window, &inner);
        EXPECT_EQ(inner.right, 800);
        EXPECT_EQ(inner.bottom, 40);
        EXPECT_EQ(run.trace(), "") << "nothing of the placeholder was loaded";
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(run.child().exit_code(), 0u);
        EXPECT_TRUE(windows_test::wait_until([&] { return !IsWindow(window); }));
    }
}

TEST(Helmsdeck, AnswersVersionAndHelpWithoutAWindow) {
    Child version(L"helmsdeck.exe --version");
    ASSERT_TRUE(version.started());
    EXPECT_EQ(version.read_line().rfind("helmsdeck ", 0), 0u);
    EXPECT_EQ(version.exit_code(), 0u);
    Child help(L"helmsdeck.exe --help");
    ASSERT_TRUE(help.started());
    EXPECT_NE(help.rest_of_output().find("Vantrel Emulator\\Fennick.dll"), std::string::npos);
    EXPECT_EQ(help.exit_code(), 0u);
    EXPECT_EQ(FindWindowW(nullptr, kTitle), nullptr);
}

}  // namespace
