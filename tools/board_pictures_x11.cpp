// The board's picture read from the X server, saved as PNG or checked against one.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/picture_codecs/png_file.h"
#include "tools/board_pictures.h"
#include "tools/x_session/x_session.h"

namespace vantrel_send {
namespace {

using vantrel::ModuleBinding;
using Clock = std::chrono::steady_clock;

const char kNoDisplay[] =
    "vantrel-send: the board's picture is read from the X server, and there is no X display "
    "(DISPLAY is not set or cannot be opened); run it under xvfb-run\n";

// The board's picture as the X server shows it, at the board's own size.
class BoardReader {
  public:
    BoardReader(ModuleBinding& m, const vantrel::BoardLayout* layout) : m_(m), layout_(layout) {}

    // The picture, or nullopt with a message on standard error.
    std::optional<std::vector<std::uint32_t>> read() {
        if (!layout_) {
            std::fputs("vantrel-send: this module's pictures are unknown to vantrel-send\n",
                       stderr);
            return std::nullopt;
        }
        if (!x_) x_.emplace();
        if (!x_->connected()) {
            std::fputs(kNoDisplay, stderr);
            return std::nullopt;
        }
        const Window w =
            static_cast<Window>(std::strtoull(ModuleBinding::call(m_.window).c_str(), nullptr, 10));
        picture::RgbPicture shot = settled(w);
        if (shot.empty()) {
            std::fputs(
                "vantrel-send: the board window cannot be read (not started, or not "
                "visible)\n",
                stderr);
            return std::nullopt;
        }
        const int bw = layout_->width, bh = layout_->height;
        if (layout_->scales_to_window && (shot.width != bw || shot.height != bh)) {
            // A scaled board is read at its own size: the window goes back to that size for the
            // moment, as if the user had dragged its border, and then returns to its own.
            // The module's display thread must have seen each change before the picture is
            // read, and before the script goes on.
            const int ww = shot.width, wh = shot.height;
            x_->resize(w, bw, bh);
            module_sees(bw, bh);
            shot = settled(w, bw, bh);
            x_->resize(w, ww, wh);
            module_sees(ww, wh);
        }
        if (shot.empty() || shot.width < bw || shot.height < bh) {
            std::fprintf(stderr,
                         "vantrel-send: the board window does not show the board at "
                         "%d × %d\n",
                         bw, bh);
            return std::nullopt;
        }
        std::vector<std::uint32_t> pixels(static_cast<size_t>(bw) * bh);
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) pixels[static_cast<size_t>(y) * bw + x] = shot.at(x, y);
        return pixels;
    }

    int width() const { return layout_->width; }
    int height() const { return layout_->height; }
    const vantrel::BoardLayout& layout() const { return *layout_; }

  private:
    void module_sees(int width, int height) {
        const std::string size = std::to_string(width) + "\t" + std::to_string(height);
        const auto give_up = Clock::now() + std::chrono::seconds(3);
        while (ModuleBinding::call(m_.size) != size && Clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Waits until the window shows the newest picture (two reads alike, a frame apart), at the
    // given size when there is one.
    picture::RgbPicture settled(Window w, int width = 0, int height = 0) {
        picture::RgbPicture last;
        const auto give_up = Clock::now() + std::chrono::seconds(3);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            picture::RgbPicture now = x_->capture(w);
            const bool sized = !width || (now.width == width && now.height == height);
            if (!now.empty() && sized && !last.empty() && now.width == last.width &&
                now.height == last.height && now.pixels == last.pixels)
                return now;
            if (Clock::now() > give_up) return now;
            last = std::move(now);
        }
    }

    ModuleBinding& m_;
    const vantrel::BoardLayout* layout_;
    std::optional<x_session::XSession> x_;
};

bool save_png(BoardReader& board, const std::string& path) {
    const auto pixels = board.read();
    if (!pixels) return false;
    if (!platform::write_png(path, board.width(), board.height(), pixels->data())) {
        std::fprintf(stderr, "vantrel-send: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// 0 when the board shows the expected picture, 1 when it differs, 2 when it cannot be told.
int check_expected(BoardReader& board, const std::string& path) {
    std::string why;
    const auto expected = platform::read_png(path, &why);
    if (!expected) {
        std::fprintf(stderr, "vantrel-send: %s %s\n", path.c_str(), why.c_str());
        return 2;
    }
    const auto actual = board.read();
    if (!actual) return 2;
    if (expected->width != board.width() || expected->height != board.height()) {
        std::fprintf(stderr, "vantrel-send: %s is %d × %d, the board %d × %d\n", path.c_str(),
                     expected->width, expected->height, board.width(), board.height());
        return 1;
    }
    const vantrel::BoardDifference diff =
        vantrel::compare_boards(board.layout(), expected->pixels, *actual);
    if (diff.dots.empty()) return 0;
    const std::string diff_path = vantrel::difference_picture_path(path);
    std::fputs(vantrel::difference_report(board.layout(), diff.dots, path).c_str(), stdout);
    if (platform::write_png(diff_path, board.width(), board.height(), diff.picture.data()))
        std::printf("differences shown in %s\n", diff_path.c_str());
    else
        std::fprintf(stderr, "vantrel-send: cannot write %s\n", diff_path.c_str());
    return 1;
}

class XBoardPictures : public BoardPictures {
  public:
    XBoardPictures(ModuleBinding& m, const vantrel::BoardLayout* layout) : reader_(m, layout) {}
    bool save_png(const std::string& path) override {
        return ::vantrel_send::save_png(reader_, path);
    }
    int check_expected(const std::string& path) override {
        return ::vantrel_send::check_expected(reader_, path);
    }

  private:
    BoardReader reader_;
};

}  // namespace

bool board_pictures_possible() {
    if (x_session::XSession().connected()) return true;
    std::fputs(kNoDisplay, stderr);
    return false;
}

std::unique_ptr<BoardPictures> board_pictures(ModuleBinding& m,
                                              const vantrel::BoardLayout* layout) {
    return std::make_unique<XBoardPictures>(m, layout);
}

}  // namespace vantrel_send
