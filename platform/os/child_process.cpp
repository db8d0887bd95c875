#include "platform/os/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/os/descriptor_io.h"

extern char** environ;

namespace platform {

namespace {

// A compiler that dies while we write must not take the IDE with it: SIGPIPE is ignored
// here, and the children get it back at its default.
void ignore_broken_pipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, nullptr);
    });
}

// Children started without waiting are collected whenever another one starts, so they do not
// stay behind as zombies for the IDE's whole run.
std::mutex detached_mutex;
std::vector<pid_t> detached_children;

void collect_detached() {
    std::lock_guard lock(detached_mutex);
    std::erase_if(detached_children,
                  [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Spawns `command`; `stdin_fd` and `stdout_fd` (when >= 0) become its standard input and
// output. Returns the process id, or -1.
pid_t spawn(const Command& command, int stdin_fd, int stdout_fd) {
    ignore_broken_pipes();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    if (!command.working_directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, command.working_directory.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    // The working directory changes before the program is looked up, so a relative path is
    // made absolute against ours first.
    std::string program = command.program;
    if (!program.empty() && program[0] != '/') {
        char here[4096];
        if (::getcwd(here, sizeof here)) program = std::string(here) + "/" + program;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& argument : command.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The exit code as a shell reports it: a process ended by a signal gets 128 plus its number.
int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Blocks until `pid` may have ended or `timeout` has passed. A process descriptor becomes
// readable at the end; where the kernel has none, a short nap stands in for it.
void await_end(pid_t pid, std::chrono::milliseconds timeout) {
    constexpr std::chrono::milliseconds kNap(5);
    // Called through syscall(): the C library's wrapper is missing from its headers' C linkage.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process < 0) {
        std::this_thread::sleep_for(std::min(timeout, kNap));
        return;
    }
    pollfd ended{process, POLLIN, 0};
    ::poll(&ended, 1, static_cast<int>(std::min<long long>(timeout.count(), 1 << 30)));
    ::close(process);
}

}  // namespace

// Linux keeps everything in the descriptors and the process id.
struct ChildProcess::Handles {};

ChildProcess::ChildProcess() = default;

Waitable ChildProcess::output_waitable() const {
    return output_fd_ >= 0 ? output_fd_ : kNoWaitable;
}

std::unique_ptr<ChildProcess> ChildProcess::start_piped(const Command& command) {
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0) return nullptr;
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
        ::close(to_child[0]);
        ::close(to_child[1]);
        return nullptr;
    }
    const pid_t pid = spawn(command, to_child[0], from_child[1]);
    ::close(to_child[0]);
    ::close(from_child[1]);
    if (pid < 0) {
        ::close(to_child[1]);
        ::close(from_child[0]);
        return nullptr;
    }
    std::unique_ptr<ChildProcess> child(new ChildProcess);
    child->pid_ = pid;
    child->input_fd_ = to_child[1];
    child->output_fd_ = from_child[0];
    ::fcntl(child->output_fd_, F_SETFL, ::fcntl(child->output_fd_, F_GETFL) | O_NONBLOCK);
    return child;
}

ChildProcess::~ChildProcess() {
    close_fd(input_fd_);
    close_fd(output_fd_);
    if (!ended_ && pid_ > 0) {
        std::lock_guard lock(detached_mutex);
        detached_children.push_back(pid_);
    }
}

bool ChildProcess::collect() {
    if (ended_) return true;
    int status = 0;
    const pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result == pid_) exit_code_ = exit_code_of(status);
    if (result == pid_ || (result < 0 && errno == ECHILD)) ended_ = true;
    return ended_;
}

bool ChildProcess::running() {
    return !collect();
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!collect()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        await_end(pid_, left);
    }
    return exit_code_;
}

size_t ChildProcess::bytes_waiting() {
    int count = 0;
    if (output_fd_ < 0 || ::ioctl(output_fd_, FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<size_t>(count);
}

bool ChildProcess::output_ended() {
    if (output_fd_ < 0) return true;
    pollfd ready{output_fd_, POLLIN, 0};
    while (::poll(&ready, 1, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // Readable with nothing to read: the writing end is closed.
    return (ready.revents & (POLLIN | POLLHUP)) != 0 && bytes_waiting() == 0;
}

long ChildProcess::read_some(char* buffer, size_t size, std::chrono::milliseconds timeout) {
    if (output_fd_ < 0) return 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const ssize_t n = ::read(output_fd_, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return 0;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return -1;
        pollfd wait_for{output_fd_, POLLIN, 0};
        ::poll(&wait_for, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
    }
}

bool ChildProcess::write(std::string_view bytes) {
    if (bytes.empty()) return true;
    return input_fd_ >= 0 && write_all(input_fd_, bytes);
}

void ChildProcess::close_input() {
    close_fd(input_fd_);
}

void ChildProcess::terminate() {
    if (!ended_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_) exit_code_ = exit_code_of(status);
        ended_ = true;
    }
    close_fd(input_fd_);
    close_fd(output_fd_);
}

bool start_detached(const Command& command) {
    collect_detached();
    const pid_t pid = spawn(command, -1, -1);
    if (pid < 0) return false;
    std::lock_guard lock(detached_mutex);
    detached_children.push_back(pid);
    return true;
}

bool run_and_wait(const Command& command) {
    const pid_t pid = spawn(command, -1, -1);
    if (pid < 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

void replace_process(const Command& command, std::string* error) {
    std::vector<char*> argv{const_cast<char*>(command.program.c_str())};
    for (const std::string& argument : command.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (!command.working_directory.empty() && chdir(command.working_directory.c_str()) != 0) {
        if (error) *error = command.working_directory + ": " + std::strerror(errno);
        return;
    }
    execv(command.program.c_str(), argv.data());
    if (error) *error = command.program + ": " + std::strerror(errno);
}

}  // namespace platform
