// The IDE's 39 menu and tool bar pictures as PNG files, embedded when the IDE is built from
// assets/quillon/picture_NN.png. Picture n belongs to menu item n and tool bar button n.
#pragma once

#include <array>
#include <cstddef>

namespace quillon {

struct PictureData {
    const unsigned char* png;
    size_t size;
};

extern const std::array<PictureData, 39> kPictureData;

}  // namespace quillon
