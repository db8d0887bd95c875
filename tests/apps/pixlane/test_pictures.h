// Small pictures and helpers the pixlane tests share.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/pixlane/bw_picture.h"
#include "tests/support/scratch_folder.h"

namespace pixlane {

// A picture without symmetry: a frame, a checker area and one lone pixel, so swapped rows,
// columns or colours show.
inline BwPicture checker_with_frame() {
    BwPicture p;
    for (int x = 0; x < kPictureWidth; ++x) p.set(x, 0, true);
    for (int y = 0; y < kPictureHeight; ++y) p.set(0, y, true);
    for (int y = 4; y < 20; ++y)
        for (int x = 10; x < 50; ++x) p.set(x, y, (x + y) % 2 == 0);
    p.set(90, 25, true);
    return p;
}

inline std::vector<std::string> split_crlf(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    if (from < text.size()) lines.push_back(text.substr(from));
    return lines;
}

// A fresh folder below the system's temporary folder, removed again at the end.
class TempFolder {
  public:
    std::string file(const std::string& name) const { return (folder_.path() / name).string(); }

  private:
    test_support::ScratchFolder folder_{"pixlane-test"};
};

// A colour picture: white with a black rectangle [x0, x1) × [y0, y1).
inline RgbImage rectangle_picture(int width, int height, int x0, int y0, int x1, int y1) {
    RgbImage img(width, height, 255);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) std::fill_n(img.pixel(x, y), 3, 0);
    return img;
}

}  // namespace pixlane
