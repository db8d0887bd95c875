/*
 * Makes the program's embedded PNG icons the default icons of every FLTK window shown later. It
 * decodes each "<N>x<N>/<program>.png" file, skips any that fail or are empty, and hands the rest
 * to FLTK as RGBA images. Returns how many icons were set, and 0 leaves the defaults unchanged.
 */
#include "platform/window/window_icon.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fltk/window_icon_files.h"
#include "platform/picture_codecs/png_file.h"

namespace platform {
namespace {

constexpr int kRgbaDepth = 4;

// Whether the file is one size of the program's icon: "<N>x<N>/<program>.png".
bool is_icon_of(const embedded::File& file, std::string_view program) {
    const std::string tail = "/" + std::string(program) + ".png";
    // Example: "32x32/viewer.png" matches program "viewer". The name must be longer than the tail,
    // so "/viewer.png" alone does not match.
    return file.name.size() > tail.size() && file.name.ends_with(tail);
}

}  // namespace

int use_program_icon(std::string_view program) {
    std::vector<RgbaPicture> pictures;
    for (const embedded::File& file : window_icon_files()) {
        if (!is_icon_of(file, program)) continue;
        std::optional<RgbaPicture> picture = decode_png_rgba(file.bytes());
        if (picture && picture->width > 0 && picture->height > 0)
            pictures.push_back(std::move(*picture));
    }
    if (pictures.empty()) return 0;
    std::vector<std::unique_ptr<Fl_RGB_Image>> images;
    std::vector<const Fl_RGB_Image*> list;
    for (const RgbaPicture& picture : pictures) {
        // The images read from pictures' rgba buffers, which stay alive until FLTK has made its
        // copies.
        images.push_back(std::make_unique<Fl_RGB_Image>(picture.rgba.data(), picture.width,
                                                        picture.height, kRgbaDepth));
        list.push_back(images.back().get());
    }
    // FLTK keeps copies of the pictures.
    Fl_Window::default_icons(list.data(), static_cast<int>(list.size()));
    return static_cast<int>(list.size());
}

}  // namespace platform
