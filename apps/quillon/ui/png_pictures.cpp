/*
 * Decodes the embedded PNGs with libpng's simplified read API into 8-bit RGBA and, for each that
 * decodes, builds an FLTK image over those pixels plus a desaturated copy faded halfway to grey
 * for disabled use.
 */
#include "apps/quillon/ui/png_pictures.h"

#include <png.h>

#include "apps/quillon/ui/picture_data.h"

namespace quillon {

bool decode_png(const unsigned char* png, size_t size, DecodedPicture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png, size)) return false;
    // Asking for RGBA before finishing makes libpng convert grey, palette and RGB sources, so
    // every output pixel is four bytes.
    image.format = PNG_FORMAT_RGBA;
    // The size follows the format just set, e.g. a 16 by 16 picture gives 16 * 16 * 4 = 1024
    // bytes.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows are packed back to back.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba = std::move(pixels);
    return true;
}

PictureSet::PictureSet() {
    for (size_t n = 0; n < kPictureData.size(); ++n) {
        // decoded_ keeps the pixels each image reads in place.
        DecodedPicture& d = decoded_[n];
        if (!decode_png(kPictureData[n].png, kPictureData[n].size, d)) continue;
        pictures_[n] = std::make_unique<Fl_RGB_Image>(d.rgba.data(), d.width, d.height, 4);
        greyed_[n].reset(static_cast<Fl_RGB_Image*>(pictures_[n]->copy()));
        greyed_[n]->desaturate();
        greyed_[n]->color_average(FL_GRAY, 0.5f);
    }
}

}  // namespace quillon
