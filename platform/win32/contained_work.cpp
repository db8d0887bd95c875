// Contained work on Windows: the program's own .exe started again in the hidden mode, inside a
// job object, the input on its standard input and the answer (its length first) on its
// standard output.
//
// The job limits the process's committed memory (an allocation beyond it fails, which the
// hidden mode reports as out of memory) and its processor time, ends it when it dies of an
// exception instead of showing a box, and ends everything in it when it is closed. The caller
// also watches the process while it waits: the clock's limit, and the processor time and
// memory again, for a system whose jobs do not hold those limits themselves (Wine's do not);
// an overrun ends the job. The pipes' ends the caller keeps are never inheritable, and the child
// inherits its three ends only.
#include <windows.h>
// after windows.h
#include <psapi.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <thread>

#include "platform/os/contained_work.h"
#include "platform/win32/child_handles.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace {

// The hidden mode's first argument; the work's name follows.
constexpr std::string_view kHiddenMode = "--vantrel-contained-work";

// The hidden mode's exit statuses besides 0 (answered), away from the system's exception
// codes (0xC0000000 and up) and from the C library's abort (3).
enum ServedStatus : DWORD {
    kAnswered = 0,
    kWorkFailed = 0x7A01,
    kOutOfMemory = 0x7A02,
    kAborted = 0x7A03,
    kUnknownWork = 0x7A04,
    kEndedByCaller = 0x7A05,
};

// What the work may commit besides its limit: the program's own image and start-up, and the
// input it holds (a fork on Linux has both already when its limit is set).
constexpr uint64_t kProgramAllowance = uint64_t{64} << 20;
constexpr DWORD kWatchIntervalMs = 20;
// How long an ended job's process may take to be gone.
constexpr DWORD kEndingWaitMs = 10'000;
constexpr DWORD kPipeChunk = 1 << 20;
constexpr uint64_t kHundredNanosecondsPerSecond = 10'000'000;
// The severity bits of an NTSTATUS error: the process ended by an exception.
constexpr DWORD kExceptionCodes = 0xC0000000;

struct ExceptionName {
    DWORD code;
    const char* name;
};
constexpr ExceptionName kExceptionNames[] = {
    {EXCEPTION_ACCESS_VIOLATION, "Access violation"},
    {EXCEPTION_STACK_OVERFLOW, "Stack overflow"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "Integer division by zero"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "Illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "Privileged instruction"},
    {EXCEPTION_IN_PAGE_ERROR, "In-page error"},
    {0xC0000374, "Heap corruption"},
    {0xC0000409, "Stack buffer overrun"},
};

std::string crash_reason(DWORD code) {
    for (const ExceptionName& known : kExceptionNames)
        if (known.code == code) return std::string("the decoder crashed (") + known.name + ")";
    char text[64];
    std::snprintf(text, sizeof text, "the decoder crashed (exception 0x%08lX)",
                  static_cast<unsigned long>(code));
    return text;
}

std::optional<std::vector<uint8_t>> failed(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

bool write_whole(HANDLE to, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = size < kPipeChunk ? static_cast<DWORD>(size) : kPipeChunk;
        if (!WriteFile(to, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

// Everything until the writer's end closes (a pipe's broken end is its end).
std::vector<uint8_t> read_whole(HANDLE from) {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> chunk(64 * 1024);
    DWORD got = 0;
    while (ReadFile(from, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    return bytes;
}

std::wstring own_program() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

uint64_t filetime_value(const FILETIME& t) {
    return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

// The child's processor time: the process's, or its main thread's (where the work runs) when
// that is more; Wine keeps the latter only for another process.
uint64_t processor_time(HANDLE process, HANDLE main_thread) {
    FILETIME created, ended, kernel, user;
    uint64_t process_time = 0, thread_time = 0;
    if (GetProcessTimes(process, &created, &ended, &kernel, &user))
        process_time = filetime_value(kernel) + filetime_value(user);
    if (GetThreadTimes(main_thread, &created, &ended, &kernel, &user))
        thread_time = filetime_value(kernel) + filetime_value(user);
    return process_time > thread_time ? process_time : thread_time;
}

// The memory the child has committed (its page-file usage, what the job's limit counts).
uint64_t committed_memory(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(process, &counters, sizeof counters)) return 0;
    return counters.PagefileUsage;
}

// A pipe whose two ends are not inheritable; the child's end is made so by itself later.
bool make_pipe(OwnedHandle& read_end, OwnedHandle& write_end) {
    return CreatePipe(read_end.out(), write_end.out(), nullptr, 0) != 0;
}

bool limit_job(HANDLE job, const ContainedLimits& limits, uint64_t memory_limit) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME |
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
        static_cast<LONGLONG>(limits.processor_time.count() * kHundredNanosecondsPerSecond);
    info.ProcessMemoryLimit = static_cast<SIZE_T>(memory_limit);
    return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info);
}

enum class Overrun { None, Time, Memory };

// Waits for the child's end, ending the job at an overrun.
Overrun watch(HANDLE process, HANDLE main_thread, HANDLE job, const ContainedLimits& limits,
              uint64_t memory_limit) {
    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    const uint64_t processor_limit =
        static_cast<uint64_t>(limits.processor_time.count()) * kHundredNanosecondsPerSecond;
    for (;;) {
        if (WaitForSingleObject(process, kWatchIntervalMs) != WAIT_TIMEOUT) return Overrun::None;
        Overrun overrun = Overrun::None;
        if (std::chrono::steady_clock::now() >= deadline ||
            processor_time(process, main_thread) >= processor_limit)
            overrun = Overrun::Time;
        else if (committed_memory(process) > memory_limit)
            overrun = Overrun::Memory;
        if (overrun != Overrun::None) {
            TerminateJobObject(job, kEndedByCaller);
            TerminateProcess(process, kEndedByCaller);  // in case the job could not end it
            WaitForSingleObject(process, kEndingWaitMs);
            return overrun;
        }
    }
}

// The hidden mode's side of a crash: the process ends at once with the exception's code,
// without a box or a debugger.
LONG WINAPI end_with_exception(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

void end_aborted(int) {
    TerminateProcess(GetCurrentProcess(), kAborted);
}

DWORD serve(const ContainedWork& work) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    try {
        const std::vector<uint8_t> input = read_whole(in);
        const std::vector<uint8_t> answer = work.run(input);
        const uint64_t size = answer.size();
        if (!write_whole(out, reinterpret_cast<const uint8_t*>(&size), sizeof size) ||
            !write_whole(out, answer.data(), answer.size()))
            return kWorkFailed;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kWorkFailed;
    }
    return kAnswered;
}

}  // namespace

std::optional<int> serve_contained_work(int argc, char** argv,
                                        std::span<const ContainedWork> works) {
    if (argc != 3 || argv[1] != kHiddenMode) return std::nullopt;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(end_with_exception);
    std::signal(SIGABRT, end_aborted);
    for (const ContainedWork& work : works)
        if (std::string_view(work.name) == argv[2]) return static_cast<int>(serve(work));
    return static_cast<int>(kUnknownWork);
}

std::optional<std::vector<uint8_t>> run_contained_work(const ContainedWork& work,
                                                       std::span<const uint8_t> input,
                                                       const ContainedLimits& limits,
                                                       std::string* error) {
    constexpr const char* kCannotStart = "cannot start the decoder";
    const std::wstring program = own_program();
    if (program.empty()) return failed(error, kCannotStart);
    const uint64_t memory_limit = limits.memory_bytes + input.size() + kProgramAllowance;

    OwnedHandle child_in, our_in, our_out, child_out;
    if (!make_pipe(child_in, our_in) || !make_pipe(our_out, child_out) ||
        !make_inheritable(child_in) || !make_inheritable(child_out))
        return failed(error, kCannotStart);
    OwnedHandle child_err = child_error_stream();
    OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!child_err.get() || child_err.get() == INVALID_HANDLE_VALUE || !job.get() ||
        !limit_job(job.get(), limits, memory_limit))
        return failed(error, kCannotStart);

    const std::wstring command_line =
        L"\"" + program + L"\" " + widen(std::string(kHiddenMode)) + L" " + widen(work.name);
    PROCESS_INFORMATION started{};
    // Started suspended, so that it runs no instruction outside the job.
    const HANDLE handles[] = {child_in.get(), child_out.get(), child_err.get()};
    if (!start_child({.program = program,
                      .command_line = command_line,
                      .flags = CREATE_SUSPENDED | CREATE_NO_WINDOW,
                      .hidden = true,
                      .standard_handles = handles},
                     &started))
        return failed(error, kCannotStart);
    OwnedHandle process(started.hProcess), thread(started.hThread);
    child_in.close();
    child_out.close();
    child_err.close();
    if (!AssignProcessToJobObject(job.get(), process.get()) ||
        ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        TerminateProcess(process.get(), kEndedByCaller);
        WaitForSingleObject(process.get(), kEndingWaitMs);
        return failed(error, kCannotStart);
    }

    // Both directions at once: a child that answers before it has read everything, or never
    // reads, must not stop the caller.
    std::thread writer([&our_in, input] {
        write_whole(our_in.get(), input.data(), input.size());
        our_in.close();
    });
    std::vector<uint8_t> received;
    std::thread reader([&our_out, &received] { received = read_whole(our_out.get()); });

    const Overrun overrun = watch(process.get(), thread.get(), job.get(), limits, memory_limit);
    // Whatever the work may have started goes with the job, before the pipes are waited for.
    TerminateJobObject(job.get(), kEndedByCaller);
    writer.join();
    reader.join();
    DWORD code = kWorkFailed;
    GetExitCodeProcess(process.get(), &code);
    const bool over_processor_time =
        processor_time(process.get(), thread.get()) >=
        static_cast<uint64_t>(limits.processor_time.count()) * kHundredNanosecondsPerSecond;
    job.close();

    if (overrun == Overrun::Time || over_processor_time)
        return failed(error, "decoding took too long");
    if (overrun == Overrun::Memory || code == kOutOfMemory) return failed(error, "out of memory");
    if (code == kAborted) return failed(error, "the decoder crashed (Aborted)");
    if ((code & kExceptionCodes) == kExceptionCodes) return failed(error, crash_reason(code));
    if (code == kUnknownWork) return failed(error, kCannotStart);
    if (code != kAnswered) return failed(error, "the decoder failed");
    uint64_t size = 0;
    if (received.size() < sizeof size) return failed(error, "the decoder failed");
    std::memcpy(&size, received.data(), sizeof size);
    if (received.size() - sizeof size != size) return failed(error, "the decoder failed");
    received.erase(received.begin(), received.begin() + sizeof size);
    return received;
}

}  // namespace platform
