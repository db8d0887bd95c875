// Decoding the embedded PNG pictures with libpng into RGBA images for FLTK.
#pragma once

#include <FL/Fl_RGB_Image.H>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillon {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // 8-bit RGBA, row after row
};

// Any PNG (grey, grey with alpha, RGB, RGBA, palette) as 8-bit RGBA; false when the bytes are
// no PNG.
bool decode_png(const unsigned char* png, size_t size, DecodedPicture& out);

// The 39 pictures, each with a greyed copy for disabled items and buttons.
class PictureSet {
  public:
    // Decodes all embedded pictures; a picture that does not decode stays empty (null).
    PictureSet();
    Fl_RGB_Image* picture(int n) const { return pictures_[static_cast<size_t>(n)].get(); }
    Fl_RGB_Image* greyed(int n) const { return greyed_[static_cast<size_t>(n)].get(); }
    const DecodedPicture& decoded(int n) const { return decoded_[static_cast<size_t>(n)]; }

  private:
    std::array<DecodedPicture, 39> decoded_;
    std::array<std::unique_ptr<Fl_RGB_Image>, 39> pictures_;
    std::array<std::unique_ptr<Fl_RGB_Image>, 39> greyed_;
};

}  // namespace quillon
