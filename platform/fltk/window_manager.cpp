/*
 * Carries out the window-manager requests on X11 over FLTK's display connection, each against the
 * X window that fl_xid gives for a shown Fl_Window. Frame parts become Motif hint bits, the
 * maximized state is read from and asked for through the EWMH _NET_WM_STATE property and client
 * messages to the root window, and placing, mapping and unmapping go straight to Xlib. Xlib
 * buffers requests, so only request_wm_maximized sends at once; the others go out with
 * flush_window_requests or FLTK's next wait.
 */
#include "platform/fltk/window_manager.h"

#include <FL/Fl_Window.H>

#include "platform/x11/motif_hints.h"

// Last: Xlib defines names such as None and Status as macros.
#include <FL/x.H>
#include <X11/Xatom.h>

namespace platform {

// Moving, border and title are always set; each flag adds its bits, so close_box alone gives
// functions Move|Close and decorations Border|Title. close_box adds only a function and
// system_menu only a decoration.
void set_frame_parts(const Fl_Window& window, const FrameParts& parts) {
    unsigned long functions = kMotifFuncMove;
    unsigned long decorations = kMotifDecorBorder | kMotifDecorTitle;
    if (parts.close_box) functions |= kMotifFuncClose;
    if (parts.sizing) {
        functions |= kMotifFuncResize;
        decorations |= kMotifDecorResize;
    }
    if (parts.minimize_box) {
        functions |= kMotifFuncMinimize;
        decorations |= kMotifDecorMinimize;
    }
    if (parts.system_menu) decorations |= kMotifDecorMenu;
    set_motif_hints(fl_display, fl_xid(&window), functions, decorations);
}

void place_window(const Fl_Window& window, int x, int y) {
    XMoveWindow(fl_display, fl_xid(&window), x, y);
}

std::uint64_t native_window_id(const Fl_Window& window) {
    // FLTK has no X window for a window that is not shown: 0 then.
    return static_cast<std::uint64_t>(fl_xid(&window));
}

bool window_manager_running() {
    // With only_if_exists True the atom is None when no client has ever interned it, so no EWMH
    // window manager can have set the property and the property read is skipped.
    const Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for one 32-bit item of type WINDOW from the root; when the property has another type
    // Xlib returns no items, so count is 1 only for a window id.
    const int status =
        XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), check, 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data);
    const bool running = status == Success && count == 1;
    if (data) XFree(data);
    return running;
}

bool wm_maximized(const Fl_Window& window) {
    const Atom state = XInternAtom(fl_display, "_NET_WM_STATE", True);
    const Atom vert = XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_VERT", True);
    const Atom horz = XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_HORZ", True);
    // An atom nobody interned cannot be in the state list, so the window cannot be maximized.
    if (state == None || vert == None || horz == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool has_vert = false, has_horz = false;
    // Reads at most 64 atoms of the state list; Xlib hands format-32 data back as an array of
    // long, which is why it can be read as Atom.
    if (XGetWindowProperty(fl_display, fl_xid(&window), state, 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            // Both directions must be present: a window maximized only vertically counts as not
            // maximized.
            has_vert |= atoms[i] == vert;
            has_horz |= atoms[i] == horz;
        }
    }
    if (data) XFree(data);
    return has_vert && has_horz;
}

void request_wm_maximized(const Fl_Window& window, bool on) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = fl_xid(&window);
    // Atoms are interned with False here so the message carries real ids even when no client has
    // created them yet.
    event.xclient.message_type = XInternAtom(fl_display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    // In an EWMH _NET_WM_STATE message 1 adds the listed states and 0 removes them; l[1] and l[2]
    // name the two states changed together.
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] =
        static_cast<long>(XInternAtom(fl_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1;  // a normal program's request
    // Sent to the root with the substructure masks because the window manager selects
    // SubstructureRedirect there and picks the request up from the root.
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(fl_display);
}

bool window_off_screen(const Fl_Window& window) {
    XWindowAttributes attributes{};
    // XGetWindowAttributes returns 0 on failure, which is reported as not off the screen. Any
    // state other than IsViewable counts as off, including a window mapped inside an unmapped
    // parent.
    if (!XGetWindowAttributes(fl_display, fl_xid(&window), &attributes)) return false;
    return attributes.map_state != IsViewable;
}

void set_window_mapped(const Fl_Window& window, bool mapped) {
    // Acts without the window manager and without flushing; flush_window_requests sends the change
    // now.
    if (mapped)
        XMapWindow(fl_display, fl_xid(&window));
    else
        XUnmapWindow(fl_display, fl_xid(&window));
}

void flush_window_requests() {
    XFlush(fl_display);
}

}  // namespace platform
