// An outside host as its writer might make one with nothing but vantrel_module.h: it loads the
// module with dlopen, calls init and start, waits until the board is ready, sends each line of
// standard input to setcommand and, at the end of the input, returns from main: no stop, no
// dlclose.
//
//   returning_host MODULE < LINES
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "modules/api/vantrel_module.h"

constexpr auto kReadyLimit = std::chrono::seconds(5);
constexpr auto kReadyPollEvery = std::chrono::milliseconds(5);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: returning_host MODULE < LINES\n");
        return 1;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) return 2;
    auto init = reinterpret_cast<vantrel_init_fn>(dlsym(module, "init"));
    auto start = reinterpret_cast<vantrel_start_fn>(dlsym(module, "start"));
    auto ready = reinterpret_cast<vantrel_ready_fn>(dlsym(module, "ready"));
    auto setcommand = reinterpret_cast<vantrel_setcommand_fn>(dlsym(module, "setcommand"));
    if (!init || !start || !ready || !setcommand) return 2;
    init();
    start(0, 0);
    const auto give_up = std::chrono::steady_clock::now() + kReadyLimit;
    while (std::strcmp(ready(), "yes") != 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(kReadyPollEvery);
    for (std::string line; std::getline(std::cin, line);) setcommand(line.c_str());
    return 0;
}
