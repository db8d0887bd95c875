// Contained work on Windows: this test program is its own contained child. Its main serves
// the works below in the hidden mode, as a program's main does; the tests run them through
// run_contained_work and check what comes back, that every way a work can go wrong ends as
// its reason with the caller running, and that no process of the work is left afterwards.
#include "platform/os/contained_work.h"

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/windows/wide_scratch_folder.h"
#include "tests/windows/wine_child_process.h"

namespace {

namespace fs = std::filesystem;
using platform::ContainedLimits;
using platform::ContainedWork;
using platform::run_contained_work;
using Bytes = std::vector<uint8_t>;

constexpr DWORD kIdleMs = 10;

std::wstring own_program() {
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    return std::wstring(program, length);
}

Bytes reversed(std::span<const uint8_t> input) {
    return Bytes(input.rbegin(), input.rend());
}

Bytes crash(std::span<const uint8_t>) {
    *static_cast<volatile int*>(nullptr) = 1;
    return {};
}

Bytes hang(std::span<const uint8_t>) {
    for (;;) Sleep(kIdleMs);
}

Bytes spin(std::span<const uint8_t>) {
    volatile uint64_t n = 0;
    for (;;) n = n + 1;
}

Bytes hoard(std::span<const uint8_t>) {
    std::list<Bytes> kept;
    for (;;) kept.emplace_back(16 << 20, 1);  // touched, so it is really taken
}

Bytes abort_work(std::span<const uint8_t>) {
    std::abort();
}

Bytes throw_work(std::span<const uint8_t>) {
    throw std::runtime_error("no picture");
}

// Starts another copy of this program hanging, then hangs itself: both must go.
Bytes start_and_hang(std::span<const uint8_t>) {
    const std::wstring program = own_program();
    std::wstring line = L"\"" + program + L"\" --vantrel-contained-work hang";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return hang({});
}

constexpr ContainedWork kWorks[] = {
    {"reversed", reversed}, {"crash", crash},
    {"hang", hang},         {"spin", spin},
    {"hoard", hoard},       {"abort", abort_work},
    {"throw", throw_work},  {"start-and-hang", start_and_hang},
};

const ContainedWork& work(std::string_view name) {
    return *std::find_if(std::begin(kWorks), std::end(kWorks),
                         [name](const ContainedWork& w) { return w.name == name; });
}

// The running processes of this program's very .exe besides this one.
int other_copies_running() {
    const std::wstring own = own_program();
    const std::wstring own_name = fs::path(own).filename().wstring();
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (bool more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId() ||
            _wcsicmp(entry.szExeFile, own_name.c_str()) != 0)
            continue;
        const HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process) continue;  // gone meanwhile
        wchar_t path[MAX_PATH];
        DWORD length = MAX_PATH;
        if (QueryFullProcessImageNameW(process, 0, path, &length) &&
            _wcsicmp(path, own.c_str()) == 0 && WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
            ++count;
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return count;
}

TEST(ContainedWork, BytesOfAnySizeCrossIntact) {
    struct Case {
        const char* name;
        size_t size;
    };
    const Case cases[] = {{"empty", 0}, {"one byte", 1}, {"one megabyte", 1 << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes input(c.size);
        for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 7 + i / 256);
        std::string error;
        const auto answer = run_contained_work(work("reversed"), input, ContainedLimits{}, &error);
        ASSERT_TRUE(answer) << error;
        EXPECT_EQ(*answer, Bytes(input.rbegin(), input.rend()));
    }
    EXPECT_EQ(other_copies_running(), 0);
}

TEST(ContainedWork, EveryFailureEndsAsItsReasonAndLeavesNoProcess) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    struct Case {
        const char* work;
        ContainedLimits limits;
        const char* reason;
    };
    const Case cases[] = {
        {"crash", {}, "the decoder crashed (Access violation)"},
        {"abort", {}, "the decoder crashed (Aborted)"},
        {"throw", {}, "the decoder failed"},
        {"hang", {milliseconds(1500), seconds(20), uint64_t{256} << 20}, "decoding took too long"},
        {"spin", {milliseconds(30'000), seconds(1), uint64_t{256} << 20}, "decoding took too long"},
        {"hoard", {milliseconds(30'000), seconds(20), uint64_t{256} << 20}, "out of memory"},
        {"start-and-hang",
         {milliseconds(3000), seconds(20), uint64_t{256} << 20},
         "decoding took too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.work);
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        EXPECT_FALSE(run_contained_work(work(c.work), Bytes{1, 2, 3}, c.limits, &error));
        EXPECT_EQ(error, c.reason);
        EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(25));
        EXPECT_EQ(other_copies_running(), 0);
    }
    // The caller goes on: the next work answers as usual.
    const auto answer = run_contained_work(work("reversed"), Bytes{1, 2}, ContainedLimits{});
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (Bytes{2, 1}));
}

TEST(ContainedWork, AWorkTheProgramDoesNotServeCannotStart) {
    const ContainedWork unknown{"unknown", reversed};
    std::string error;
    EXPECT_FALSE(run_contained_work(unknown, Bytes{1}, ContainedLimits{}, &error));
    EXPECT_EQ(error, "cannot start the decoder");
}

// The program started again from wherever it is: a folder with spaces and letters beyond
// the ANSI code page.
TEST(ContainedWork, RunsFromAFolderWithAnyLetters) {
    const std::wstring program = own_program();
    windows_test::WideScratchFolder folder(L"Jiří Š dekodér");
    const fs::path copy = folder.path() / fs::path(program).filename();
    fs::copy_file(program, copy);
    windows_test::Child child(L"\"" + copy.wstring() +
                              L"\" --gtest_filter=ContainedWork.BytesOfAnySizeCrossIntact");
    ASSERT_TRUE(child.started());
    const std::string output = child.rest_of_output();
    EXPECT_EQ(child.exit_code(), 0u) << output;
}

}  // namespace

// The program's own main: the hidden mode first, as every program serving works does.
int main(int argc, char** argv) {
    if (const std::optional<int> served = platform::serve_contained_work(argc, argv, kWorks))
        return *served;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
