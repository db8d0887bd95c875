// What makes a module a particular board: its texts, its picture and its commands.
// The frame (module_frame.h) does everything the two boards share.
#pragma once

#include "modules/frame/board_picture.h"
#include "modules/frame/command_line.h"

namespace vantrel {

// What a board uses of its frame: the picture it draws into, the request to show it, and
// whether the display is up (commands that need the window do nothing before).
class BoardSurface {
  public:
    virtual SharedPicture& picture() = 0;
    // Hands the picture to the display thread, if one runs; never waits for it.
    virtual void show() = 0;
    // Set once the first display thread has its window; never cleared.
    virtual bool display_up() const = 0;

  protected:
    ~BoardSurface() = default;
};

struct ModuleTexts {
    const char* info_line;      // init
    const char* info;           // info
    const char* closed;         // stop
    const char* paused;         // status, pause
    const char* running;        // status
    const char* stopped;        // status
    const char* resumed;        // resume
    const char* removed;        // remove
    const char* cannot_resize;  // resize
    const char* window_title;   // the display window's caption
};

class BoardDevice {
  public:
    virtual ~BoardDevice() = default;

    virtual const ModuleTexts& texts() const = 0;
    // The picture's size when init creates it.
    virtual int picture_width() const = 0;
    virtual int picture_height() const = 0;
    // Whether the display scales the picture to the window's inner size or shows it as it is.
    virtual bool scales_to_window() const = 0;

    // init: creates the board picture.
    virtual void create_picture() = 0;
    // setcommand: carries out one command line on the host's thread.
    virtual void execute(const CommandLine& line) = 0;
    // Runs on the display thread once its window is up, before the ready flag is set. It may
    // draw; the display thread shows the picture right after it.
    virtual void display_started() = 0;

    void attach(BoardSurface& surface) { surface_ = &surface; }

  protected:
    BoardSurface& surface() const { return *surface_; }

  private:
    BoardSurface* surface_ = nullptr;
};

}  // namespace vantrel
