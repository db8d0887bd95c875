// Saving and checking the board's picture as its window shows it, for vantrel-send. Each
// platform reads windows its own way (board_pictures_x11.cpp; none yet on Windows).
#pragma once

#include <memory>
#include <string>

#include "modules/api/module_binding.h"
#include "tools/board_snapshot.h"

namespace vantrel_send {

class BoardPictures {
  public:
    virtual ~BoardPictures() = default;
    // Saves the board's picture at the board's own size; false with a message on failure.
    virtual bool save_png(const std::string& path) = 0;
    // 0 when the board shows the picture in the PNG, 1 when it differs (the dots printed, a
    // difference picture beside it), 2 when it cannot be told.
    virtual int check_expected(const std::string& path) = 0;
};

// Whether windows can be read here; when not, says why on standard error.
bool board_pictures_possible();

std::unique_ptr<BoardPictures> board_pictures(vantrel::ModuleBinding& m,
                                              const vantrel::BoardLayout* layout);

}  // namespace vantrel_send
