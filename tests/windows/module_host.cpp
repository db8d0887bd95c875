// A host as small as they come, loading board modules by name as the family's hosts do.
//
//   windows_module_host MODE MODULE...
//
// Loads the modules one after the other and asks each for its status, printing
// "loaded <status>" (with "test" as MODE, that first call runs the module's test console and
// is answered once it has ended). Then it unloads them, prints "unloaded" and ends.
//
// In "test" mode a timer of the host's thread calls the module being loaded all along, as a
// host's own timers do: the console's event loop, and its boxes', run them during the first
// call. After the loads it prints "timer answered yes" if such a call was answered.
//
// With "leave-running" as MODE it starts the last module's display at (0, 300) instead, prints
// "window <id>" once it is up, unloads every module without stopping it, prints "mapped yes"
// or "mapped no" for the last one, and at the next line on standard input ends, with the
// display still running.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "modules/api/module_binding.h"

using vantrel::ModuleBinding;

namespace {

constexpr auto kWindowUpLimit = std::chrono::seconds(5);
constexpr auto kReadyPollEvery = std::chrono::milliseconds(5);
constexpr int kLeftRunningX = 0, kLeftRunningY = 300;
constexpr UINT kTimerEveryMs = 50;

ModuleBinding* timed_module = nullptr;
bool timer_answered = false;

void CALLBACK call_from_timer(HWND, UINT, UINT_PTR, DWORD) {
    if (timed_module && !ModuleBinding::call(timed_module->status).empty()) timer_answered = true;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: windows_module_host MODE MODULE...\n");
        return 1;
    }
    const std::string mode = argv[1];
    const UINT_PTR timer =
        mode == "test" ? SetTimer(nullptr, 0, kTimerEveryMs, call_from_timer) : 0;
    std::vector<std::unique_ptr<ModuleBinding>> modules;
    for (int i = 2; i < argc; ++i) {
        try {
            modules.push_back(std::make_unique<ModuleBinding>(argv[i]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
        timed_module = modules.back().get();
        say("loaded " + ModuleBinding::call(modules.back()->status));
    }
    timed_module = nullptr;
    if (timer) {
        KillTimer(nullptr, timer);
        say(std::string("timer answered ") + (timer_answered ? "yes" : "no"));
    }

    if (mode == "leave-running") {
        ModuleBinding& last = *modules.back();
        ModuleBinding::call(last.init);
        ModuleBinding::call(last.start, kLeftRunningX, kLeftRunningY);
        const auto give_up = std::chrono::steady_clock::now() + kWindowUpLimit;
        while (ModuleBinding::call(last.ready) != "yes" &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(kReadyPollEvery);
        say("window " + ModuleBinding::call(last.window));
        const std::wstring name(argv[argc - 1], argv[argc - 1] + std::strlen(argv[argc - 1]));
        modules.clear();
        say(std::string("mapped ") + (GetModuleHandleW(name.c_str()) ? "yes" : "no"));
        std::string line;
        std::getline(std::cin, line);
        return 0;  // the process ends with the display running
    }

    modules.clear();
    say("unloaded");
    return 0;
}
