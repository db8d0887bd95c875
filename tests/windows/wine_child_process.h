// A test's child process with its standard input, output and error on pipes.
#pragma once

#include <windows.h>

#include <string>

namespace windows_test {

class Child {
  public:
    // Started in the given current folder (the test's own when empty), with extra creation
    // flags (CREATE_NEW_PROCESS_GROUP, say).
    explicit Child(const std::wstring& command_line, const std::wstring& current_folder = {},
                   DWORD creation_flags = 0) {
        // Handles made with these attributes are inheritable, so the child's ends can be passed on
        // by CreateProcessW with inheritance turned on.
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
        // CreateProcessW may write into the command-line buffer, so it gets a writable copy.
        std::wstring line = command_line;
        started_ = CreateProcessW(
            nullptr, line.data(), nullptr, nullptr, TRUE, creation_flags, nullptr,
            current_folder.empty() ? nullptr : current_folder.c_str(), &startup, &process_);
        // Once the child's ends are closed here, reads on out_ and err_ end when the child and its
        // own children close theirs.
        CloseHandle(in_read);
        CloseHandle(out_write);
        CloseHandle(err_write);
    }
    ~Child() {
        if (started_) {
            // Waits up to ten seconds for the child to exit, then kills it with exit code 9.
            if (WaitForSingleObject(process_.hProcess, 10000) == WAIT_TIMEOUT)
                TerminateProcess(process_.hProcess, 9);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        for (HANDLE h : {in_, out_, err_})
            if (h) CloseHandle(h);
    }

    bool started() const { return started_; }
    DWORD process_id() const { return process_.dwProcessId; }
    bool running() const {
        return started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
    }
    void write(const std::string& text) {
        DWORD written = 0;
        WriteFile(in_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    void close_input() {
        // in_ is set to null so the destructor does not close it a second time; the child then
        // sees end of file on standard input.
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
        // Blocks until the write end is closed by every process holding it.
        while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        return text;
    }
    std::string rest_of_output() { return read_all(out_); }
    std::string errors() { return read_all(err_); }
    DWORD exit_code(DWORD limit_ms = 20000) {
        WaitForSingleObject(process_.hProcess, limit_ms);
        // 259 is STILL_ACTIVE, what a process still running reports, so it also stays the answer
        // when the wait timed out.
        DWORD code = 259;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

  private:
    HANDLE in_ = nullptr, out_ = nullptr, err_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

}  // namespace windows_test
