// Small pictures and helpers the pixlane tests share.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "apps/pixlane/bw_picture.h"
#include "apps/pixlane/picture_files.h"
#include "platform/os/regular_file.h"
#include "tests/support/scratch_folder.h"

namespace pixlane {

// A file's bytes as the editor reads them; the test fails when it cannot be read.
inline std::vector<uint8_t> file_bytes(const std::string& path) {
    platform::FileContents contents = platform::read_regular_file(path, kMaxPictureFileBytes);
    if (!contents) throw std::runtime_error("cannot read " + path);
    return std::move(contents.bytes);
}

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

// A run-length coded BMP file as other programs write it: RLE8 for bpp 8, RLE4 for bpp 4,
// bottom-up, with a Windows header, the colour table and the coded data as given.
inline std::vector<uint8_t> rle_bmp(int bpp, int width, int height,
                                    const std::vector<std::array<uint8_t, 3>>& colours,
                                    const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b = {'B', 'M'};
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back((v >> (8 * i)) & 0xFF);
    };
    const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(colours.size());
    put(offset + static_cast<uint32_t>(data.size()), 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(width, 4);
    put(height, 4);
    put(1, 2);
    put(bpp, 2);
    put(bpp == 8 ? 1 : 2, 4);  // BI_RLE8, BI_RLE4
    put(static_cast<uint32_t>(data.size()), 4);
    put(2835, 4);
    put(2835, 4);
    put(static_cast<uint32_t>(colours.size()), 4);
    put(0, 4);
    for (const auto& c : colours) b.insert(b.end(), {c[2], c[1], c[0], 0});
    b.insert(b.end(), data.begin(), data.end());
    return b;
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
