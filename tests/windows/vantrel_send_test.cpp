// vantrel-send.exe as a user runs it: a child process with a script on its standard input,
// driving Pelmora.dll, whose window the test then finds on the desktop.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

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

}  // namespace
