// Where no window can be read back yet (the Windows build), --png, --expect and !png say so.
#include <cstdio>

#include "tools/board_pictures.h"

namespace vantrel_send {
namespace {

const char kNotHere[] =
    "vantrel-send: this build cannot read the board's window (--png, --expect and !png need "
    "the Linux build under X)\n";

class NoBoardPictures : public BoardPictures {
  public:
    bool save_png(const std::string&) override {
        std::fputs(kNotHere, stderr);
        return false;
    }
    int check_expected(const std::string&) override {
        std::fputs(kNotHere, stderr);
        return 2;
    }
};

}  // namespace

bool board_pictures_possible() {
    std::fputs(kNotHere, stderr);
    return false;
}

std::unique_ptr<BoardPictures> board_pictures(vantrel::ModuleBinding&,
                                              const vantrel::BoardLayout*) {
    return std::make_unique<NoBoardPictures>();
}

}  // namespace vantrel_send
