// A host as the programs are: it loads board modules by path, one after the other, and then
// uses them. Started with "test" as its first parameter, its first call into each module (the
// status right after the load) opens that module's test console, and the host goes on only
// when it has ended.
//
//   console_host MODE MODULE...
//
// After each load it prints "loaded <status>". At the next line on standard input it starts
// the last module's display at (600, 0) and, once its window is up, prints "started <move>". Built
// with CONSOLE_HOST_USES_FLTK, it then opens an FLTK window of its own ("Console host window"). At
// the next line after that it unloads the modules, prints "unloaded" and ends.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "modules/api/module_binding.h"

#ifdef CONSOLE_HOST_USES_FLTK
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <unistd.h>
#endif

using vantrel::ModuleBinding;

// Far longer than a board window takes to open.
constexpr auto kWindowUpLimit = std::chrono::seconds(5);
constexpr auto kReadyPollEvery = std::chrono::milliseconds(5);

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: console_host MODE MODULE...\n");
        return 1;
    }
    std::vector<std::unique_ptr<ModuleBinding>> modules;
    for (int i = 2; i < argc; ++i) {
        try {
            modules.push_back(std::make_unique<ModuleBinding>(argv[i]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
        std::printf("loaded %s\n", ModuleBinding::call(modules.back()->status).c_str());
        std::fflush(stdout);
    }

    std::string line;
    std::getline(std::cin, line);
    ModuleBinding& last = *modules.back();
    ModuleBinding::call(last.init);
    ModuleBinding::call(last.start, 600, 0);
    // The display opens its window on a thread of its own; "move" answers from the window
    // once "ready" says it is up.
    const auto give_up = std::chrono::steady_clock::now() + kWindowUpLimit;
    while (ModuleBinding::call(last.ready) != "yes" && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(kReadyPollEvery);
    std::printf("started %s\n", ModuleBinding::call(last.move).c_str());
    std::fflush(stdout);

#ifdef CONSOLE_HOST_USES_FLTK
    Fl_Window window(700, 500, 300, 60, "Console host window");
    Fl_Input input(10, 10, 280, 30);
    window.end();
    window.show();
    bool quit = false;
    Fl::add_fd(
        0, FL_READ, [](int, void* flag) { *static_cast<bool*>(flag) = true; }, &quit);
    while (!quit) Fl::wait();
    window.hide();
    Fl::flush();
#else
    std::getline(std::cin, line);
#endif

    modules.clear();
    std::printf("unloaded\n");
    return 0;
}
