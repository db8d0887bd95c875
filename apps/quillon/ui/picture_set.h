// The IDE's menu and tool bar pictures as FLTK images, decoded by the platform's PNG service
// from the pictures built into the IDE (menu_picture_files.h).
#pragma once

#include <FL/Fl_RGB_Image.H>

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/picture_codecs/png_file.h"

namespace quillon {

// Every built-in picture, each with a greyed copy for disabled items and buttons.
class PictureSet {
  public:
    // Decodes all built-in pictures; a picture that does not decode stays empty (null).
    PictureSet();
    std::size_t size() const { return decoded_.size(); }
    // Null for a number outside the set, as for a picture that did not decode.
    Fl_RGB_Image* picture(int n) const { return image(pictures_, n); }
    Fl_RGB_Image* greyed(int n) const { return image(greyed_, n); }
    const platform::RgbaPicture& decoded(int n) const {
        return decoded_[static_cast<std::size_t>(n)];
    }

  private:
    using Images = std::vector<std::unique_ptr<Fl_RGB_Image>>;
    static Fl_RGB_Image* image(const Images& images, int n) {
        return n >= 0 && static_cast<std::size_t>(n) < images.size()
                   ? images[static_cast<std::size_t>(n)].get()
                   : nullptr;
    }

    std::vector<platform::RgbaPicture> decoded_;
    Images pictures_;
    Images greyed_;
};

}  // namespace quillon
