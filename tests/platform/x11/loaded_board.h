// A board module loaded by its path, as a host loads it, with its display started.
#pragma once

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "modules/api/module_binding.h"
#include "tools/x_session/x_session.h"

namespace display_test {

using x_session::wait_until;

class LoadedBoard {
  public:
    explicit LoadedBoard(const char* path) : m(path) { call(m.init); }
    ~LoadedBoard() = default;  // unloads without stop, as the hosts do

    template <class Fn, class... Args>
    std::string call(Fn fn, Args... args) {
        return vantrel::ModuleBinding::call(fn, args...);
    }
    std::string send(const std::string& line) { return call(m.setcommand, line.c_str()); }

    // start(x, y), then waits as a host would until the board is ready.
    bool start(int x, int y) {
        if (call(m.start, x, y) != "ready") return false;
        return wait_until([&] { return call(m.ready) == "yes"; });
    }
    Window window() {
        return static_cast<Window>(std::strtoull(call(m.window).c_str(), nullptr, 10));
    }

    vantrel::ModuleBinding m;
};

}  // namespace display_test
