// The family's installer as an administrator runs it silently: everything lands in one folder
// under Program Files, each program answers --version from there, the Start-menu entries
// point at their programs and show the programs' own icons, the machine lists the family with a
// silent uninstall, and that uninstall leaves nothing of it behind, but keeps a file the user put
// there.
#include <gtest/gtest.h>
#include <windows.h>
// The other Windows headers build on windows.h.
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "tests/windows/wide_scratch_folder.h"
#include "tests/windows/window_probe.h"
#include "tests/windows/wine_child_process.h"

namespace {

namespace fs = std::filesystem;
using windows_test::Child;

constexpr const wchar_t* kProduct = L"Vantrel";
constexpr const wchar_t* kUninstaller = L"Uninstall.exe";
constexpr const wchar_t* kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrel";
// The uninstaller goes on from a copy of itself after the started one has ended.
constexpr auto kUninstallTime = std::chrono::seconds(60);

// A "|"-separated list from the build.
std::vector<std::wstring> listed(const char* list) {
    std::vector<std::wstring> items;
    std::string rest = list;
    for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1))
        items.push_back(platform::widen_path(rest.substr(0, bar)));
    if (!rest.empty()) items.push_back(platform::widen_path(rest));
    return items;
}

// A menu entry: "<name>=<program file>".
struct MenuEntry {
    std::wstring name, program;
};
std::vector<MenuEntry> menu_entries() {
    std::vector<MenuEntry> entries;
    for (const std::wstring& item : listed(INSTALLER_MENU_ENTRIES)) {
        const size_t equals = item.find(L'=');
        entries.push_back({item.substr(0, equals), item.substr(equals + 1)});
    }
    return entries;
}

fs::path known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    fs::path found;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) found = path;
    CoTaskMemFree(path);
    return found;
}

std::wstring registry_text(const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                     nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}

bool uninstall_key_exists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::set<std::wstring> files_in(const fs::path& folder) {
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().wstring());
    return names;
}

// A shortcut's target and icon, read through the shell's own link object.
struct Link {
    std::wstring target, icon;
};
Link read_link(const fs::path& file) {
    Link link;
    IShellLinkW* shell_link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell_link))))
        return link;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(
            shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
            wchar_t text[MAX_PATH] = {};
            if (SUCCEEDED(shell_link->GetPath(text, MAX_PATH, nullptr, 0))) link.target = text;
            int index = 0;
            text[0] = L'\0';
            if (SUCCEEDED(shell_link->GetIconLocation(text, MAX_PATH, &index))) link.icon = text;
        }
        persist->Release();
    }
    shell_link->Release();
    return link;
}

class Installer : public ::testing::Test {
  protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    // An installation that a failed test left behind is removed, so that the next run starts
    // from a machine without the family.
    void TearDown() override {
        if (uninstall_key_exists()) {
            Child leftover(registry_text(L"QuietUninstallString"));
            leftover.exit_code();
            windows_test::wait_until([] { return !uninstall_key_exists(); }, kUninstallTime);
        }
        CoUninitialize();
    }

    // Runs the installer silently, into the given folder or the default one.
    static DWORD install(const fs::path& folder = {}) {
        std::wstring line = L"\"" +
                            (windows_test::WideScratchFolder::programs_folder() /
                             platform::widen_path(INSTALLER_FILE))
                                .wstring() +
                            L"\" /S";
        // The folder comes last and unquoted, as the installer takes it.
        if (!folder.empty()) line += L" /D=" + folder.wstring();
        Child setup(line);
        return setup.started() ? setup.exit_code() : ~0u;
    }
    // Runs the machine's silent uninstall as the list of installed programs gives it, and
    // waits until the folder is gone or the time is up.
    static void uninstall(const fs::path& folder, const fs::path& gone) {
        const std::wstring quiet = registry_text(L"QuietUninstallString");
        ASSERT_FALSE(quiet.empty());
        Child uninstaller(quiet);
        ASSERT_TRUE(uninstaller.started());
        EXPECT_EQ(uninstaller.exit_code(), 0u);
        EXPECT_TRUE(windows_test::wait_until(
            [&] { return !fs::exists(gone) && !uninstall_key_exists(); }, kUninstallTime))
            << "still there: " << folder;
    }
};

TEST_F(Installer, InstallsTheFamilyUnderProgramFilesAndUninstallsWithoutATrace) {
    const fs::path folder = known_folder(FOLDERID_ProgramFiles) / kProduct;
    const fs::path menu = known_folder(FOLDERID_CommonPrograms) / kProduct;
    ASSERT_FALSE(fs::exists(folder)) << "an earlier installation is in the way";
    ASSERT_EQ(install(), 0u);

    // Exactly the build's files and the uninstaller.
    std::set<std::wstring> expected{kUninstaller};
    for (const std::wstring& file : listed(INSTALLED_FILES)) expected.insert(file);
    EXPECT_EQ(files_in(folder), expected);

    for (const std::wstring& file : listed(INSTALLED_FILES)) {
        if (fs::path(file).extension() != L".exe") continue;
        SCOPED_TRACE(platform::narrow_path(file));
        Child program(L"\"" + (folder / file).wstring() + L"\" --version");
        ASSERT_TRUE(program.started());
        const std::string name = platform::narrow_path(fs::path(file).stem().wstring());
        EXPECT_EQ(program.read_line().rfind(name + " (Vantrel) ", 0), 0u);
        EXPECT_EQ(program.exit_code(), 0u);
    }

    for (const MenuEntry& entry : menu_entries()) {
        SCOPED_TRACE(platform::narrow_path(entry.name));
        const Link link = read_link(menu / (entry.name + L".lnk"));
        EXPECT_TRUE(fs::equivalent(link.target, folder / entry.program));
        EXPECT_TRUE(fs::equivalent(link.icon, folder / entry.program));
    }

    EXPECT_EQ(registry_text(L"DisplayName"), kProduct);
    EXPECT_TRUE(fs::equivalent(registry_text(L"InstallLocation"), folder));

    uninstall(folder, folder);
    EXPECT_FALSE(fs::exists(menu)) << "the Start menu's folder stays";
}

TEST_F(Installer, UninstallKeepsWhatTheUserPutIntoTheFolder) {
    windows_test::WideScratchFolder scratch(L"Jiří");
    const fs::path folder = scratch.path() / L"Vantrel Programme";
    ASSERT_EQ(install(folder), 0u);
    ASSERT_TRUE(fs::exists(folder / kUninstaller));
    const fs::path own = folder / L"Notizen.txt";
    std::ofstream(own) << "mine";

    uninstall(folder, folder / kUninstaller);
    EXPECT_EQ(files_in(folder), std::set<std::wstring>{own.filename().wstring()});
}

}  // namespace
