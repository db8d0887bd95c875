// Child processes on Windows. The output pipe is a named pipe whose end we keep is opened for
// overlapped reading: one read is always pending, and its event is the waitable, set while
// read bytes are not handed out yet or the output has ended, reset by the next read. So a
// window waits on the pipe together with its messages, and nothing polls or spins.
#include "platform/os/child_process.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/win32/child_handles.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

constexpr DWORD kOutputChunk = 64 * 1024;
constexpr DWORD kPipeBuffer = 64 * 1024;
// terminate()'s exit code: Linux's for SIGKILL (128 + 9).
constexpr UINT kTerminatedCode = 137;

DWORD wait_ms(std::chrono::milliseconds timeout) {
    if (timeout.count() <= 0) return 0;
    constexpr long long kLongest = 0x7FFFFFFF;
    return static_cast<DWORD>(std::min<long long>(timeout.count(), kLongest));
}

// A pipe name no other pipe has: this process's id and a counter.
std::wstring unique_pipe_name() {
    static std::atomic<unsigned> counter{0};
    return L"\\\\.\\pipe\\vantrel-child-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++);
}

// The output pipe: our end readable and overlapped, the child's end writable; both
// not inheritable.
bool make_output_pipe(OwnedHandle& ours, OwnedHandle& childs) {
    const std::wstring name = unique_pipe_name();
    ours = OwnedHandle(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
        kPipeBuffer, 0, nullptr));
    if (!ours.valid()) return false;
    childs = OwnedHandle(
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return childs.valid();
}

std::vector<std::wstring> wide_arguments(const Command& command) {
    std::vector<std::wstring> wide;
    for (const std::string& argument : command.arguments) wide.push_back(widen_path(argument));
    return wide;
}

// Starts `command` with the given standard handles (or none) and `flags`.
bool start(const Command& command, std::span<const HANDLE> handles, DWORD flags, bool hidden,
           PROCESS_INFORMATION* process) {
    if (command.program.empty()) return false;
    const std::wstring program = widen_path(command.program);
    const std::wstring folder = widen_path(command.working_directory);
    return start_child({.program = program,
                        .command_line = command_line_of(program, wide_arguments(command)),
                        .folder = folder.empty() ? nullptr : folder.c_str(),
                        .flags = flags,
                        .hidden = hidden,
                        .standard_handles = handles},
                       process);
}

}  // namespace

struct ChildProcess::Handles {
    OwnedHandle process;
    OwnedHandle job;        // holds the child and whatever it starts; not ended when closed
    OwnedHandle input;      // our end of the child's standard input
    OwnedHandle output;     // our end of its standard output (overlapped)
    OwnedHandle read_done;  // the pending read's event: the waitable
    OVERLAPPED overlapped{};
    std::vector<char> chunk = std::vector<char>(kOutputChunk);
    size_t chunk_start = 0;  // chunk[chunk_start, chunk_end) was read, not handed out
    size_t chunk_end = 0;
    bool read_pending = false;
    bool ended = false;  // the output's end was read

    size_t unread() const { return chunk_end - chunk_start; }

    // Starts the next read when everything read is handed out. A read that ends at once
    // still completes through the event, so both cases are harvested the same way.
    void arm() {
        if (read_pending || ended || unread() > 0 || !output.valid()) return;
        chunk_start = chunk_end = 0;
        overlapped = OVERLAPPED{};
        overlapped.hEvent = read_done.get();
        if (ReadFile(output.get(), chunk.data(), kOutputChunk, nullptr, &overlapped) ||
            GetLastError() == ERROR_IO_PENDING) {
            read_pending = true;
            return;
        }
        end();
    }

    void end() {
        ended = true;
        SetEvent(read_done.get());
    }

    // Arms, then waits at most `timeout` for the pending read; true when bytes or the end
    // are there.
    bool settle(DWORD timeout) {
        for (;;) {
            arm();
            if (!read_pending) return unread() > 0 || ended;
            if (WaitForSingleObject(read_done.get(), timeout) != WAIT_OBJECT_0) return false;
            DWORD count = 0;
            read_pending = false;
            if (!GetOverlappedResult(output.get(), &overlapped, &count, FALSE)) {
                end();  // ERROR_BROKEN_PIPE: every writer has closed it
                return true;
            }
            chunk_end = count;
            // A zero-byte write arrives as an empty read: read on.
            if (count > 0) return true;
        }
    }

    // Cancels the pending read before its buffer and event go away.
    void close_output() {
        if (read_pending) {
            CancelIoEx(output.get(), &overlapped);
            DWORD count = 0;
            GetOverlappedResult(output.get(), &overlapped, &count, TRUE);
            read_pending = false;
        }
        output.close();
        read_done.close();
    }
};

ChildProcess::ChildProcess() = default;

std::unique_ptr<ChildProcess> ChildProcess::start_piped(const Command& command) {
    auto handles = std::make_unique<Handles>();
    OwnedHandle child_in, child_out;
    if (!CreatePipe(child_in.out(), handles->input.out(), nullptr, 0) ||
        !make_output_pipe(handles->output, child_out) || !make_inheritable(child_in) ||
        !make_inheritable(child_out))
        return nullptr;
    OwnedHandle child_err = child_error_stream();
    handles->read_done = OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!child_err.valid() || !handles->read_done.valid()) return nullptr;

    // Started suspended, so that it is in its job before it can start anything itself.
    const HANDLE standard[] = {child_in.get(), child_out.get(), child_err.get()};
    PROCESS_INFORMATION started{};
    if (!start(command, standard, CREATE_SUSPENDED | CREATE_NO_WINDOW, true, &started))
        return nullptr;
    handles->process = OwnedHandle(started.hProcess);
    OwnedHandle thread(started.hThread);
    handles->job = OwnedHandle(CreateJobObjectW(nullptr, nullptr));
    // Without a job (the system refuses one) terminate() ends the child alone.
    if (handles->job.valid() && !AssignProcessToJobObject(handles->job.get(), started.hProcess))
        handles->job.close();
    ResumeThread(thread.get());

    std::unique_ptr<ChildProcess> child(new ChildProcess);
    child->pid_ = static_cast<int>(started.dwProcessId);
    child->handles_ = std::move(handles);
    child->handles_->arm();
    return child;
}

ChildProcess::~ChildProcess() {
    if (handles_) handles_->close_output();
}

Waitable ChildProcess::output_waitable() const {
    if (!handles_ || !handles_->read_done.valid()) return kNoWaitable;
    return reinterpret_cast<Waitable>(handles_->read_done.get());
}

bool ChildProcess::collect() {
    if (ended_) return true;
    if (WaitForSingleObject(handles_->process.get(), 0) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    if (GetExitCodeProcess(handles_->process.get(), &code)) exit_code_ = static_cast<int>(code);
    ended_ = true;
    return true;
}

bool ChildProcess::running() {
    return !collect();
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    if (!ended_) WaitForSingleObject(handles_->process.get(), wait_ms(timeout));
    if (!collect()) return std::nullopt;
    return exit_code_;
}

size_t ChildProcess::bytes_waiting() {
    if (!handles_->output.valid()) return 0;
    handles_->settle(0);
    DWORD in_pipe = 0;
    if (!handles_->read_pending && !handles_->ended)
        PeekNamedPipe(handles_->output.get(), nullptr, 0, nullptr, &in_pipe, nullptr);
    return handles_->unread() + in_pipe;
}

bool ChildProcess::output_ended() {
    if (!handles_->output.valid()) return true;
    handles_->settle(0);
    return handles_->ended && handles_->unread() == 0;
}

long ChildProcess::read_some(char* buffer, size_t size, std::chrono::milliseconds timeout) {
    Handles& h = *handles_;
    if (!h.output.valid()) return 0;
    if (!h.settle(wait_ms(timeout))) return -1;
    if (h.unread() == 0) return 0;  // the end
    const size_t count = std::min(size, h.unread());
    std::memcpy(buffer, h.chunk.data() + h.chunk_start, count);
    h.chunk_start += count;
    h.arm();  // resets the event when all is handed out
    return static_cast<long>(count);
}

bool ChildProcess::write(std::string_view bytes) {
    if (bytes.empty()) return true;
    if (!handles_->input.valid()) return false;
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size(), kPipeBuffer));
        if (!WriteFile(handles_->input.get(), bytes.data(), part, &written, nullptr)) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

void ChildProcess::close_input() {
    handles_->input.close();
}

void ChildProcess::terminate() {
    if (!ended_) {
        if (!handles_->job.valid() || !TerminateJobObject(handles_->job.get(), kTerminatedCode))
            TerminateProcess(handles_->process.get(), kTerminatedCode);
        WaitForSingleObject(handles_->process.get(), INFINITE);
        collect();
    }
    handles_->input.close();
    handles_->close_output();
}

bool start_detached(const Command& command) {
    PROCESS_INFORMATION started{};
    if (!start(command, {}, 0, false, &started)) return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

bool run_and_wait(const Command& command) {
    PROCESS_INFORMATION started{};
    if (!start(command, {}, 0, false, &started)) return false;
    CloseHandle(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hProcess);
    return true;
}

void replace_process(const Command& command, std::string* error) {
    if (error) *error = command.program + ": cannot be run in place of this process on Windows";
}

}  // namespace platform
