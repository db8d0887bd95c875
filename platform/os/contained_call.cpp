/*
 * Runs a function in a forked child under address-space and processor-time limits and returns the
 * bytes it produced. The child writes a 64-bit length, then the bytes, into a pipe and exits with
 * 0, with 1 on failure or an exception, or with 3 on bad_alloc. The parent reads the pipe until
 * end-of-file or a clock deadline, kills the child on timeout, always waits for it, and turns the
 * signal or exit status into one error text. The length prefix tells a whole answer from one cut
 * short.
 */
#include "platform/os/contained_call.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/os/descriptor_io.h"
#include "platform/os/regular_file.h"

namespace platform {
namespace {

// The address space in use now, from /proc; 0 when unknown.
uint64_t address_space_now() {
    const FileContents statm = read_regular_file("/proc/self/statm", 4096);
    const auto* text = reinterpret_cast<const char*>(statm.bytes.data());
    uint64_t pages = 0;
    // The first field of statm is the total program size in pages; from_chars stops at the space
    // after it, and a file it cannot read gives 0.
    const bool read = std::from_chars(text, text + statm.bytes.size(), pages).ec == std::errc{};
    return read ? pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// In the child: limits, the work, its bytes (length first) into the pipe, and out without
// running the parent's exit handlers or flushing its buffers.
[[noreturn]] void run_child(int fd, const std::function<std::vector<uint8_t>()>& work,
                            const ContainedLimits& limits) {
    const uint64_t now = address_space_now();
    if (now > 0) {
        // The limit is relative to the size at fork: 200 MiB in use and 1 GiB allowed gives a
        // limit of 1.2 GiB. When the size is unknown no memory limit is set.
        const rlimit memory{now + limits.memory_bytes, now + limits.memory_bytes};
        setrlimit(RLIMIT_AS, &memory);
    }
    const auto seconds = static_cast<rlim_t>(limits.processor_time.count());
    // At the soft limit the kernel sends SIGXCPU, which the parent reports as taking too long; one
    // second later the hard limit kills the child with SIGKILL, which is reported as a crash.
    const rlimit cpu{seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    int status = 0;
    try {
        const std::vector<uint8_t> bytes = work();
        const uint64_t size = bytes.size();
        if (!write_all(fd, {reinterpret_cast<const char*>(&size), sizeof size}) ||
            !write_all(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
            status = 1;
    } catch (const std::bad_alloc&) {
        // Under RLIMIT_AS an allocation past the limit fails with bad_alloc instead of killing the
        // process, so the parent can read 3 as out of memory.
        status = 3;
    } catch (...) {
        status = 1;
    }
    _exit(status);
}

std::optional<std::vector<uint8_t>> failed(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> run_contained(const std::function<std::vector<uint8_t>()>& work,
                                                  const ContainedLimits& limits,
                                                  std::string* error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return failed(error, "cannot start the decoder");
    std::fflush(nullptr);  // nothing buffered twice
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return failed(error, "cannot start the decoder");
    }
    if (pid == 0) {
        close(fds[0]);
        run_child(fds[1], work, limits);
    }
    // The parent must drop its copy of the write end, or the read would never see end-of-file once
    // the child exits.
    close(fds[1]);

    // Read until the child closes its end or the time is up.
    std::vector<uint8_t> received;
    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    bool timed_out = false;
    uint8_t chunk[64 * 1024];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // Each pass waits only for the time still left, recomputed after an interruption, so the
        // whole read stays within limits.time.
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A poll error other than an interruption ends the reading without counting as a timeout.
        if (ready <= 0) {
            timed_out = ready == 0;
            break;
        }
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // 0 is end-of-file: the child has exited or closed its end.
        if (n <= 0) break;
        received.insert(received.end(), chunk, chunk + n);
    }
    close(fds[0]);
    // The child is always waited for, after a kill or not, so it never stays behind as a zombie.
    if (timed_out) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    // Checked before the signal, since the child killed here died of SIGKILL and would otherwise
    // be reported as a crash.
    if (timed_out) return failed(error, "decoding took too long");
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGXCPU) return failed(error, "decoding took too long");
        return failed(error,
                      std::string("the decoder crashed (") + strsignal(WTERMSIG(status)) + ")");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return failed(error, WIFEXITED(status) && WEXITSTATUS(status) == 3 ? "out of memory"
                                                                           : "the decoder failed");
    uint64_t size = 0;
    if (received.size() < sizeof size) return failed(error, "the decoder failed");
    std::memcpy(&size, received.data(), sizeof size);
    // A 5-byte answer arrives as 13 bytes whose first 8 hold 5; 13 - 8 == 5, so anything shorter
    // or longer fails.
    if (received.size() - sizeof size != size) return failed(error, "the decoder failed");
    received.erase(received.begin(), received.begin() + sizeof size);
    return received;
}

}  // namespace platform
