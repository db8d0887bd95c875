/* vantrel_module.h - the plug-in interface of the Vantrel board modules.
 *
 * A board module (Pelmora.dll: the LCD matrix board, Quistel.dll: the LED board) is a shared
 * library with exactly the 22 exports listed below. A host loads it at run time (dlopen), looks
 * every export up by its plain name (dlsym) and calls it from one thread at a time.
 *
 * Conventions for every export:
 *   - numbers are int32_t, a text argument is a NUL-terminated single-byte (Windows-1252) text;
 *   - the result is a NUL-terminated Windows-1252 text owned by the module. It stays valid until
 *     the host's next call into the same module: copy what you keep;
 *   - "error" (five letters) answers an export that needs the display thread while none runs.
 *
 * Calling order: load, init() once, start(x, y), wait until the display is up (about 100 ms),
 * then any number of setcommand() calls, stop(), then unload. Call no export while a library
 * loads or unloads (from a DllMain or a static constructor or destructor): the display thread
 * could not begin there.
 *
 * Unloading while the display thread runs (without stop()) is safe. On Linux the module ends
 * the thread first. On Windows the running thread holds its own reference to the module, so the
 * module stays loaded, its window up, until the process ends; loading it again gives the same
 * running module, and stop() then ends the thread, after which the last unload unloads it.
 *
 * A host started with "test" as its first parameter gets the module's test console at its first
 * call into the module; that call is answered once the console has been closed.
 */
#ifndef VANTREL_MODULE_H
#define VANTREL_MODULE_H

#include <stdint.h>

/* The interface's version, for hosts at build time: raised whenever an export is added,
 * removed or changes its parameters or the meaning of its answer. A host compares it with the
 * version it was written for (the family's own binding does so in a static_assert); an outside
 * host can also read it as `pkg-config --variable=abiversion vantrel-module`. The modules
 * themselves carry no version of the interface at run time: init()'s version parts are the
 * board's. */
#define VANTREL_MODULE_ABI_VERSION 1

/* The export list, written once: X(name, parameter list, argument list).
 * Hosts use it to declare function pointers and bind them; the module to define them.
 *
 * init()            -> the info line, seven TAB-separated fields:
 *                      "Vantrel", device kind, four version parts, card identifier.
 *                      Allocates the memory and register blocks and the board picture.
 * info()            -> "<device>-Modull v<version> for Vantrel Emulator \n\rCreated by ...".
 * start(x, y)       -> "ready" or "error". Starts the display thread, whose window opens with
 *                      its outer top-left corner at screen position (x, y). Returns at once.
 * stop()            -> "<device>-Modull is closed ..." always. Ends the display thread now.
 * status()          -> the "is paused ...", "is runing ..." or "is stoped ..." text.
 * pause()           -> "... is paused ..." or "error". Stops serving the window.
 * resume()          -> "... is resumed ..." or "error".
 * ready()           -> "yes" once the last command (or the display start) has finished, else
 *                      "no"; "error" without display thread.
 * progress()        -> "100.00" or "error".
 * priority(p)       -> the previous display-thread priority on the scale 1..32, or "error".
 *                      p = 0 only reads; 1 lowest, 8 below normal, 16 normal, 24 above normal,
 *                      31 highest, 32 time-critical.
 * thread()          -> the display thread's sequence number (1, 2, ...) or "error".
 * window()          -> the display window's native id (an X11 window id) or "error".
 * move()            -> "left\ttop" of the window's outer corner, or "error". Only reports.
 * size()            -> "width\theight" of the window's inner area, or "error".
 * remove(x, y)      -> "<device> is removed ..." or "error". Moves the window to (x, y).
 * resize(w, h)      -> "<device>-Modull cannot resize ..." or "error". Changes nothing.
 * getmessage()      -> "".
 * readmemory()      -> the address of the 65,536-byte memory block, in decimal.
 * readregister()    -> the address of the 128-byte register block, in decimal.
 * writememory(v)    -> "". Stores v; nothing reads it.
 * writeregister(v)  -> "". Stores v; nothing reads it.
 * setcommand(line)  -> "". Carries out one TAB-separated command line; unknown names are
 *                      ignored. ready() answers "no" while it runs, "yes" after.
 */
#define VANTREL_MODULE_EXPORTS(X)             \
    X(init, (void), ())                       \
    X(info, (void), ())                       \
    X(start, (int32_t x, int32_t y), (x, y))  \
    X(stop, (void), ())                       \
    X(status, (void), ())                     \
    X(pause, (void), ())                      \
    X(resume, (void), ())                     \
    X(ready, (void), ())                      \
    X(progress, (void), ())                   \
    X(priority, (int32_t p), (p))             \
    X(thread, (void), ())                     \
    X(window, (void), ())                     \
    X(move, (void), ())                       \
    X(size, (void), ())                       \
    X(remove, (int32_t x, int32_t y), (x, y)) \
    X(resize, (int32_t w, int32_t h), (w, h)) \
    X(getmessage, (void), ())                 \
    X(readmemory, (void), ())                 \
    X(readregister, (void), ())               \
    X(writememory, (int32_t v), (v))          \
    X(writeregister, (int32_t v), (v))        \
    X(setcommand, (const char* line), (line))

/* Function pointer types for hosts: vantrel_init_fn, vantrel_start_fn, ... */
#define VANTREL_DECLARE_FN_TYPE(name, params, args) typedef const char*(*vantrel_##name##_fn)params;
VANTREL_MODULE_EXPORTS(VANTREL_DECLARE_FN_TYPE)
#undef VANTREL_DECLARE_FN_TYPE

/* Card identifiers (field 7 of the info line). */
#define VANTREL_CARD_LCD_MATRIX "13516878"
#define VANTREL_CARD_LED_MATRIX "25B7EFD8"

#endif /* VANTREL_MODULE_H */
