/*
 * Decodes every built-in PNG into an RGBA buffer kept in decoded_, wraps it in an FLTK image and
 * makes a desaturated copy faded toward grey; a picture that fails to decode leaves its three
 * slots empty.
 */
#include "apps/quillon/ui/picture_set.h"

#include "apps/quillon/ui/menu_picture_files.h"

namespace quillon {
namespace {

constexpr int kRgbaDepth = 4;
constexpr float kGreyedWeight = 0.5f;  // how far a disabled picture fades into the grey

}  // namespace

PictureSet::PictureSet() {
    const auto files = menu_picture_files();
    decoded_.resize(files.size());
    pictures_.resize(files.size());
    greyed_.resize(files.size());
    for (std::size_t n = 0; n < files.size(); ++n) {
        std::optional<platform::RgbaPicture> picture = platform::decode_png_rgba(files[n].bytes());
        if (!picture) continue;
        platform::RgbaPicture& d = decoded_[n];
        d = std::move(*picture);
        // The image reads d's pixels in place, so decoded_ must hold them for as long as the image
        // lives.
        pictures_[n] = std::make_unique<Fl_RGB_Image>(d.rgba.data(), d.width, d.height, kRgbaDepth);
        greyed_[n].reset(static_cast<Fl_RGB_Image*>(pictures_[n]->copy()));
        greyed_[n]->desaturate();
        greyed_[n]->color_average(FL_GRAY, kGreyedWeight);
    }
}

}  // namespace quillon
