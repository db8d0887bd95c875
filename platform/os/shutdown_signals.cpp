/*
 * Sends termination signals to one detached thread that waits for them with sigwait, and lets the
 * program end the process as the signal would.
 */
#include "platform/os/shutdown_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace platform {

void watch_shutdown_signals(std::function<void(int)> on_signal) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    // Blocked so they stay pending for sigwait instead of taking their default action.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, on_signal = std::move(on_signal)] {
        for (;;) {
            int s = 0;
            if (sigwait(&set, &s) == 0) on_signal(s);
        }
    }).detach();
}

void end_by_signal(int signal_number) {
    // Only these two: another thread may be blocked reading standard input, holding its lock.
    std::fflush(stdout);
    std::fflush(stderr);
    ::signal(signal_number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
}

}  // namespace platform
