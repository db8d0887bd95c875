// The programs as the Windows desktop shows them. Each carries its icon file
// (assets/icons/windows/, built into this test too) as the icon Explorer and shortcuts take,
// and puts it on its own windows at the system's two sizes; the board modules' windows keep
// theirs. The console is a console program, the player and the input stub are window programs
// (no console window comes up with them) whose lines still reach the pipes they were started
// with.
#include <gtest/gtest.h>
#include <windows.h>
// The other Windows headers build on windows.h.
#include <shellapi.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "shared/embedded/embedded_file.h"
#include "tests/windows/icon_pixels.h"
#include "tests/windows/program_icon_files.h"
#include "tests/windows/wide_scratch_folder.h"
#include "tests/windows/window_probe.h"
#include "tests/windows/wine_child_process.h"

namespace windows_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Pixels = IconPixels;

constexpr auto kWindowLimit = 20s;
constexpr auto kProbeLimit = 10s;
constexpr DWORD kConsoleProgramLimit = 10000;  // milliseconds
constexpr DWORD kConsoleLineLength = 80;

// The image of the given size in an icon file's bytes, as an icon; null when it has none.
HICON icon_of_size(std::span<const unsigned char> file, int size) {
    constexpr size_t kHeader = 6, kEntry = 16;
    auto number = [&](size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | file[at + i];
        return value;
    };
    if (file.size() < kHeader) return nullptr;
    const std::uint32_t count = number(4, 2);
    for (std::uint32_t i = 0; i < count && kHeader + (i + 1) * kEntry <= file.size(); ++i) {
        const size_t entry = kHeader + i * kEntry;
        const int width = file[entry] == 0 ? 256 : file[entry];
        const std::uint32_t length = number(entry + 8, 4), offset = number(entry + 12, 4);
        if (width != size || offset + length > file.size()) continue;
        return CreateIconFromResourceEx(const_cast<PBYTE>(file.data() + offset), length, TRUE,
                                        0x00030000, size, size, LR_DEFAULTCOLOR);
    }
    return nullptr;
}

// The program's icon file at the size, drawn.
Pixels expected_icon(const std::string& program, int size) {
    const embedded::File* file = embedded::find_file(program_icon_files(), program + ".ico");
    if (!file) return {};
    const HICON icon = icon_of_size(file->bytes(), size);
    if (!icon) return {};
    Pixels pixels = icon_pixels(icon, size);
    DestroyIcon(icon);
    return pixels;
}

// The icons a window shows, big and small, drawn at the system's sizes (empty where it has
// none), as the probe placed in the window's process reports them.
struct ShownIcons {
    Pixels big, small;
};

std::optional<ShownIcons> shown_icons(HWND window) {
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    const std::wstring report = icon_report_file(process);
    DeleteFileW(report.c_str());
    const HMODULE probe = LoadLibraryW(
        (WideScratchFolder::programs_folder() / L"windows_window_icon_probe.dll").c_str());
    if (!probe) return std::nullopt;
    const auto hook =
        reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(probe, "probe_hook")));
    const HHOOK hooked = hook ? SetWindowsHookExW(WH_GETMESSAGE, hook, probe, thread) : nullptr;
    if (hooked) {
        PostMessageW(window, RegisterWindowMessageW(kIconProbeMessage), 0, 0);
        wait_until([&] { return GetFileAttributesW(report.c_str()) != INVALID_FILE_ATTRIBUTES; },
                   kProbeLimit);
        UnhookWindowsHookEx(hooked);
    }
    FreeLibrary(probe);
    std::ifstream in(fs::path(report), std::ios::binary);
    if (!in) return std::nullopt;
    ShownIcons shown;
    for (Pixels* pixels : {&shown.big, &shown.small}) {
        std::int32_t size = 0;
        in.read(reinterpret_cast<char*>(&size), sizeof size);
        pixels->resize(static_cast<size_t>(size) * size);
        in.read(reinterpret_cast<char*>(pixels->data()),
                static_cast<std::streamsize>(pixels->size() * sizeof(std::uint32_t)));
    }
    in.close();
    DeleteFileW(report.c_str());
    return shown;
}

::testing::AssertionResult carries_program_icon(HWND window, const std::string& program) {
    const int big = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
    const Pixels expected_big = expected_icon(program, big),
                 expected_small = expected_icon(program, small);
    if (expected_big.empty() || expected_small.empty())
        return ::testing::AssertionFailure()
               << program << ".ico has no " << big << " or " << small << " pixel image";
    const std::optional<ShownIcons> shown = shown_icons(window);
    if (!shown) return ::testing::AssertionFailure() << "the probe did not report";
    struct Size {
        const char* name;
        const Pixels& shown;
        const Pixels& expected;
    };
    for (const Size& s :
         {Size{"big", shown->big, expected_big}, Size{"small", shown->small, expected_small}}) {
        if (s.shown.empty())
            return ::testing::AssertionFailure() << "the window has no " << s.name << " icon";
        if (s.shown.size() != s.expected.size())
            return ::testing::AssertionFailure()
                   << "the window's " << s.name << " icon has " << s.shown.size() << " pixels";
        size_t differing = 0;
        for (size_t i = 0; i < s.shown.size(); ++i) differing += s.shown[i] != s.expected[i];
        if (differing > 0)
            return ::testing::AssertionFailure()
                   << "the window's " << s.name << " icon is not " << program << "'s: " << differing
                   << " of " << s.shown.size() << " pixels differ";
    }
    return ::testing::AssertionSuccess();
}

// Ends a child that a failed check left waiting.
void end_child(Child& child) {
    if (!child.running()) return;
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, child.process_id())) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
}

TEST(ProgramIcons, ExplorerShowsEachProgramsOwnIcon) {
    for (const char* program : {"lumadex", "discotrel", "helmsdeck", "pixlane", "quillon"}) {
        SCOPED_TRACE(program);
        const std::wstring file =
            (WideScratchFolder::programs_folder() / (std::string(program) + ".exe")).wstring();
        HICON large = nullptr, small = nullptr;
        ASSERT_EQ(ExtractIconExW(file.c_str(), -1, nullptr, nullptr, 0), 1u)
            << "the file should carry exactly one icon";
        ASSERT_EQ(ExtractIconExW(file.c_str(), 0, &large, nullptr, 1), 1u);
        ASSERT_EQ(ExtractIconExW(file.c_str(), 0, nullptr, &small, 1), 1u);
        const int big_size = GetSystemMetrics(SM_CXICON),
                  small_size = GetSystemMetrics(SM_CXSMICON);
        EXPECT_EQ(icon_pixels(large, big_size), expected_icon(program, big_size));
        EXPECT_EQ(icon_pixels(small, small_size), expected_icon(program, small_size));
        DestroyIcon(large);
        DestroyIcon(small);
    }
}

// The console's exit window carries the console's icon; the boards' windows, which the modules
// open, do not.
TEST(ProgramIcons, TheConsolesExitWindowCarriesItsIconAndTheBoardsKeepTheirs) {
    WideScratchFolder folder(L"Arbeit");
    const fs::path program = WideScratchFolder::programs_folder() / L"lumadex.exe";
    Child console(L"\"" + program.wstring() + L"\"", folder.path().wstring());
    ASSERT_TRUE(console.started());
    const HWND board = wait_for_window_of(console.process_id(), L"LCD-Matrix-Board", kWindowLimit);
    const HWND exit_window = wait_for_window_of(console.process_id(), L"MainKonsole", kWindowLimit);
    EXPECT_NE(board, nullptr);
    ASSERT_NE(exit_window, nullptr);
    EXPECT_TRUE(carries_program_icon(exit_window, "lumadex"));
    if (board) {
        const std::optional<ShownIcons> board_icons = shown_icons(board);
        ASSERT_TRUE(board_icons) << "the probe did not report on the board";
        EXPECT_NE(board_icons->big, expected_icon("lumadex", GetSystemMetrics(SM_CXICON)));
    }
    end_child(console);
}

// The player's window under its start-up failure box (no drive, no image), and the input
// stub's under its box (no Fennick library beside it).
TEST(ProgramIcons, ThePlayersAndTheInputStubsWindowsCarryTheirIcons) {
    struct Case {
        const char* program;
        const wchar_t* file;
        const wchar_t* window;
    };
    for (const Case& c : {Case{"discotrel", L"discotrel.exe", L"Discotrel v1.00"},
                          Case{"helmsdeck", L"helmsdeck.exe", L"Helmsdeck"}}) {
        SCOPED_TRACE(c.program);
        WideScratchFolder folder(L"Programm");
        const fs::path program = folder.copy_in(c.file);
        SetEnvironmentVariableW(L"DISCOTREL_PCM", L"null");
        Child child(L"\"" + program.wstring() + L"\"", folder.path().wstring());
        SetEnvironmentVariableW(L"DISCOTREL_PCM", nullptr);
        ASSERT_TRUE(child.started());
        const HWND box = wait_for_window_of(child.process_id(), L"Fehler", kWindowLimit);
        const HWND window = wait_for_window_of(child.process_id(), c.window, kWindowLimit);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(carries_program_icon(window, c.program));
        if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(child.exit_code(), 0u);
        end_child(child);
    }
}

// The subsystem that the file's header names: console (3) or window (2) program.
std::optional<WORD> subsystem_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    IMAGE_DOS_HEADER dos{};
    if (bytes.size() < sizeof dos) return std::nullopt;
    std::memcpy(&dos, bytes.data(), sizeof dos);
    IMAGE_NT_HEADERS64 nt{};
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
        static_cast<size_t>(dos.e_lfanew) + sizeof nt > bytes.size())
        return std::nullopt;
    std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof nt);
    if (nt.Signature != IMAGE_NT_SIGNATURE) return std::nullopt;
    return nt.OptionalHeader.Subsystem;
}

TEST(Subsystems, TheConsoleIsAConsoleProgramAndTheOthersAreWindowPrograms) {
    struct Case {
        const wchar_t* file;
        WORD subsystem;
    };
    for (const Case& c : {Case{L"lumadex.exe", IMAGE_SUBSYSTEM_WINDOWS_CUI},
                          Case{L"discotrel.exe", IMAGE_SUBSYSTEM_WINDOWS_GUI},
                          Case{L"helmsdeck.exe", IMAGE_SUBSYSTEM_WINDOWS_GUI},
                          Case{L"pixlane.exe", IMAGE_SUBSYSTEM_WINDOWS_GUI},
                          Case{L"quillon.exe", IMAGE_SUBSYSTEM_WINDOWS_GUI}}) {
        SCOPED_TRACE(fs::path(c.file).string());
        EXPECT_EQ(subsystem_of(WideScratchFolder::programs_folder() / c.file), c.subsystem);
    }
}

// --version through the pipes a program was started with, whatever its subsystem.
TEST(Subsystems, EveryProgramAnswersVersionThroughItsPipes) {
    for (const char* program : {"lumadex", "discotrel", "helmsdeck", "pixlane", "quillon"}) {
        SCOPED_TRACE(program);
        Child child(platform::widen(program) + L".exe --version");
        ASSERT_TRUE(child.started());
        const std::string line = child.read_line();
        EXPECT_EQ(line.rfind(std::string(program) + " (Vantrel) ", 0), 0u) << line;
        EXPECT_EQ(child.exit_code(), 0u);
    }
}

// Started from a command prompt, with no handles of their own: --version reaches the console
// they were started from, the window programs' too. Each program gets a new console here (run
// by ctest, the test has none), whose first line is read back from its screen.
TEST(Subsystems, VersionReachesTheConsoleAProgramIsStartedFrom) {
    for (const char* program : {"lumadex", "discotrel", "helmsdeck", "pixlane", "quillon"}) {
        SCOPED_TRACE(program);
        FreeConsole();
        ASSERT_TRUE(AllocConsole());
        std::wstring line = platform::widen(program) + L".exe --version";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &started));
        WaitForSingleObject(started.hProcess, kConsoleProgramLimit);
        CloseHandle(started.hProcess);
        CloseHandle(started.hThread);
        const HANDLE screen =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        std::wstring first_line(kConsoleLineLength, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, first_line.data(), kConsoleLineLength, COORD{0, 0},
                                    &read);
        CloseHandle(screen);
        FreeConsole();
        first_line.resize(read);
        EXPECT_EQ(first_line.rfind(platform::widen(program) + L" (Vantrel) ", 0), 0u)
            << platform::narrow(first_line);
    }
}

// Letters beyond ASCII reach a console as those letters, whatever its code page: the picture
// editor's help ("öffnet das Fenster", its second line).
TEST(Subsystems, TheHelpsLettersReachTheConsoleAsTheyAre) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    std::wstring line = L"pixlane.exe --help";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &started));
    WaitForSingleObject(started.hProcess, kConsoleProgramLimit);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    const HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    std::wstring second_line(kConsoleLineLength, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, second_line.data(), kConsoleLineLength, COORD{0, 1}, &read);
    CloseHandle(screen);
    FreeConsole();
    second_line.resize(read);
    EXPECT_NE(second_line.find(L"\u00F6ffnet das Fenster des Bildeditors"), std::wstring::npos)
        << platform::narrow(second_line);
}

}  // namespace
}  // namespace windows_test
