// vantrel-send.exe as a user runs it: a child process with a script on its standard input,
// driving Pelmora.dll, whose window the test then finds on the desktop.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "modules/frame/call_recorder.h"
#include "tests/windows/wide_scratch_folder.h"
#include "tests/windows/window_probe.h"
#include "tests/windows/wine_child_process.h"

namespace {

using windows_test::Child;

TEST(VantrelSend, DrivesTheBoardFromAScript) {
    Child send(L"vantrel-send.exe -e --at 40 50 --hold 3 Pelmora.dll");
    ASSERT_TRUE(send.started());
    send.write(
        "!status\n"
        "WriteMatrixText\\t10\\t25\\tsystem is starting\\t1\n"
        "DrawMatrixBox\\t0\\t0\\t20\\t20\\t1\n"
        "!ready\n"
        "!remove 100 200\n"
        "!move\n"
        "!size\n"
        "!priority 31\n"
        "!priority 0\n"
        "!window\n");
    send.close_input();
    EXPECT_EQ(send.read_line(), "Vantrel\tLCD-Matrix-Board-Program\t0\t0\t2\t0\t13516878");
    EXPECT_EQ(send.read_line(), "LCD-Matrix-Board-Modull is runing ...");
    EXPECT_EQ(send.read_line(), "yes");
    EXPECT_EQ(send.read_line(), "LCD-Matrix-Board is removed ...");
    EXPECT_EQ(send.read_line(), "100\t200");
    EXPECT_EQ(send.read_line(), "513\t257");
    EXPECT_EQ(send.read_line(), "16");
    EXPECT_EQ(send.read_line(), "31");
    // The board's window, held up by --hold, is a real window of the other process.
    const std::string number = send.read_line();
    ASSERT_FALSE(number.empty());
    const auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(number)));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_NE(windows_test::title_of(window).find(L"LCD-Matrix-Board Add-On"), std::wstring::npos);
    RECT outer{};
    EXPECT_TRUE(windows_test::wait_until([&] {
        GetWindowRect(window, &outer);
        return outer.left == 100 && outer.top == 200;
    }));
    EXPECT_EQ(send.rest_of_output(), "");
    EXPECT_EQ(send.exit_code(), 0u) << send.errors();
    EXPECT_FALSE(IsWindow(window)) << "the window goes with the process";
}

TEST(VantrelSend, LoadsAModuleByItsFullWindowsPath) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring folder(program);
    folder.resize(folder.find_last_of(L'\\') + 1);
    Child send(L"vantrel-send.exe \"" + folder + L"Pelmora.dll\"");
    ASSERT_TRUE(send.started());
    send.write("!status\n");
    send.close_input();
    EXPECT_EQ(send.read_line(), "Vantrel\tLCD-Matrix-Board-Program\t0\t0\t2\t0\t13516878")
        << send.errors();
    EXPECT_EQ(send.read_line(), "LCD-Matrix-Board-Modull is runing ...");
    EXPECT_EQ(send.exit_code(), 0u);
}

// The program and the module in a folder whose name the ANSI code page cannot hold: the
// arguments arrive whole, and the module loads from that folder.
TEST(VantrelSend, RunsAndLoadsFromAFolderWithAnyLetters) {
    windows_test::WideScratchFolder folder(L"Jiří");
    const std::wstring program = folder.copy_in(L"vantrel-send.exe").wstring(),
                       module = folder.copy_in(L"Pelmora.dll").wstring(),
                       beside = folder.programs_folder().wstring() + L"\\Pelmora.dll";
    const struct {
        std::wstring command_line;
        const char* what;
    } cases[] = {
        {L"\"" + program + L"\" \"" + module + L"\"", "program and module there"},
        {L"vantrel-send.exe \"" + module + L"\"", "the module there"},
        {L"\"" + program + L"\" \"" + beside + L"\"", "the program there"},
    };
    for (const auto& c : cases) {
        Child send(c.command_line);
        ASSERT_TRUE(send.started()) << c.what;
        send.write("!status\n");
        send.close_input();
        EXPECT_EQ(send.read_line(), "Vantrel\tLCD-Matrix-Board-Program\t0\t0\t2\t0\t13516878")
            << c.what << ": " << send.errors();
        EXPECT_EQ(send.read_line(), "LCD-Matrix-Board-Modull is runing ...") << c.what;
        EXPECT_EQ(send.exit_code(), 0u) << c.what;
    }
}

TEST(VantrelSend, ReportsAModuleItCannotLoad) {
    Child send(L"vantrel-send.exe NoSuchModule.dll");
    ASSERT_TRUE(send.started());
    send.close_input();
    EXPECT_EQ(send.rest_of_output(), "");
    EXPECT_NE(send.errors().find("vantrel-send: cannot load"), std::string::npos);
    EXPECT_EQ(send.exit_code(), 2u);
}

TEST(VantrelSend, ReportsAnExportThatDoesNotExist) {
    Child send(L"vantrel-send.exe Pelmora.dll");
    ASSERT_TRUE(send.started());
    send.write("!nosuchexport\n!status\n");
    send.close_input();
    EXPECT_EQ(send.read_line(), "Vantrel\tLCD-Matrix-Board-Program\t0\t0\t2\t0\t13516878");
    EXPECT_EQ(send.read_line(), "LCD-Matrix-Board-Modull is runing ...");
    EXPECT_NE(send.errors().find("no export named \"nosuchexport\""), std::string::npos);
    EXPECT_EQ(send.exit_code(), 1u);
}

// A recording of many pauses shorter than the system's timer tick, played back with a record
// of its own: every line reaches the module at its recorded time from the start, however
// late each single wake-up comes, and the board's start does not shift the schedule.
TEST(VantrelSend, PlaysARecordingOnItsScheduleOverManyShortPauses) {
    constexpr int kLines = 300;
    constexpr double kFirstLineS = 1.0;  // after the board's start, with room for it
    constexpr double kPauseS = 0.0025;   // well below the 15.6 ms tick, no whole ms
    constexpr double kEarlyS = 0.02;     // the player's clock starts just before init's
    constexpr double kLateS = 0.06;      // one late wake-up at the end, not a sum
    const std::string card = "13516878";
    std::string recording = "@0.000000 " + card + " !init\n@0.000200 " + card + " !start 0 0\n";
    for (int i = 0; i < kLines; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "@%.6f %s SetMatrixPixel\\t%d\\t%d\\t1\n",
                      kFirstLineS + i * kPauseS, card.c_str(), i % 128, i / 128);
        recording += line;
    }
    const double last_line_s = kFirstLineS + (kLines - 1) * kPauseS;

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring replayed = std::wstring(temp) + L"vantrel_send_schedule.txt";
    DeleteFileW(replayed.c_str());
    SetEnvironmentVariableW(L"VANTREL_RECORD", replayed.c_str());
    {
        Child send(L"vantrel-send.exe Pelmora.dll");
        SetEnvironmentVariableW(L"VANTREL_RECORD", nullptr);
        ASSERT_TRUE(send.started());
        send.write(recording);
        send.close_input();
        EXPECT_EQ(send.rest_of_output(), "");
        EXPECT_EQ(send.exit_code(), 0u) << send.errors();
    }
    std::ifstream file{std::filesystem::path(replayed)};
    ASSERT_TRUE(file) << "no record of the playback";
    int played = 0;
    double last_played_s = -1;
    for (std::string line; std::getline(file, line);) {
        const auto recorded = vantrel::parse_recorded_line(line);
        if (!recorded || recorded->line.rfind("SetMatrixPixel", 0) != 0) continue;
        ++played;
        last_played_s = static_cast<double>(recorded->microseconds) / 1e6;
    }
    file.close();
    DeleteFileW(replayed.c_str());
    EXPECT_EQ(played, kLines);
    EXPECT_GE(last_played_s, last_line_s - kEarlyS);
    EXPECT_LE(last_played_s, last_line_s + kLateS) << "the pauses added up their lateness";
}

}  // namespace
