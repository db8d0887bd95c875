// vantrel-send.exe as a user runs it: a child process with a script on its standard input,
// driving Pelmora.dll, whose window the test then finds on the desktop.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "window_probe.h"

namespace {

// A child process with its standard input, output and error on pipes.
class Child {
public:
    explicit Child(const std::wstring& command_line) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE in_read = nullptr, out_write = nullptr, err_write = nullptr;
        CreatePipe(&in_read, &in_, &inherit, 0);
        CreatePipe(&out_, &out_write, &inherit, 0);
        CreatePipe(&err_, &err_write, &inherit, 0);
        // Our ends stay ours.
        SetHandleInformation(in_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(err_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in_read, startup.hStdOutput = out_write, startup.hStdError = err_write;
        std::wstring line = command_line;
        started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &process_);
        CloseHandle(in_read);
        CloseHandle(out_write);
        CloseHandle(err_write);
    }
    ~Child() {
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, 10000) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 9);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        for (HANDLE h : {in_, out_, err_})
            if (h) CloseHandle(h);
    }

    bool started() const { return started_; }
    void write(const std::string& text) {
        DWORD written = 0;
        WriteFile(in_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    void close_input() {
        CloseHandle(in_);
        in_ = nullptr;
    }
    // One line of standard output without its line end, or "" at its end.
    std::string read_line() {
        std::string line;
        char c;
        DWORD got = 0;
        while (ReadFile(out_, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
    std::string read_all(HANDLE from) {
        std::string text;
        char buffer[512];
        DWORD got = 0;
        while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
        return text;
    }
    std::string rest_of_output() { return read_all(out_); }
    std::string errors() { return read_all(err_); }
    DWORD exit_code() {
        WaitForSingleObject(process_.hProcess, 20000);
        DWORD code = 259;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    HANDLE in_ = nullptr, out_ = nullptr, err_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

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
