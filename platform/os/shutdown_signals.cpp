#include "platform/os/shutdown_signals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace platform {

void watch_shutdown_signals(std::function<void(int)> on_signal) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, on_signal = std::move(on_signal)] {
        for (;;) {
            int s = 0;
            if (sigwait(&set, &s) == 0) on_signal(s);
        }
    }).detach();
}

}  // namespace platform
