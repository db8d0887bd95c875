// The Motif window-manager hints (_MOTIF_WM_HINTS): which functions and decorations a
// window's frame offers. Window managers that honour them leave out what is not asked for,
// such as a close box or a sizing border; the others ignore them.
#pragma once

#include <X11/Xlib.h>

namespace platform {

inline constexpr unsigned long kMotifFuncResize = 2, kMotifFuncMove = 4, kMotifFuncMinimize = 8,
                               kMotifFuncClose = 32;
inline constexpr unsigned long kMotifDecorBorder = 2, kMotifDecorResize = 4, kMotifDecorTitle = 8,
                               kMotifDecorMenu = 16, kMotifDecorMinimize = 32;

// Sets the hints on `window`; `functions` and `decorations` are the kMotif bits above.
inline void set_motif_hints(Display* display, Window window, unsigned long functions,
                            unsigned long decorations) {
    struct MotifHints {
        unsigned long flags, functions, decorations;
        long input_mode;
        unsigned long status;
    };
    constexpr unsigned long kFunctionsGiven = 1, kDecorationsGiven = 2;
    const MotifHints hints{kFunctionsGiven | kDecorationsGiven, functions, decorations, 0, 0};
    const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window, atom, atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hints), 5);
}

}  // namespace platform
