#include "platform/fltk/window_icon.h"

#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_Window.H>

#include <memory>
#include <vector>

#include "platform/fltk/window_icon_data.h"

namespace platform {

int use_program_icon(std::string_view program) {
    std::vector<std::unique_ptr<Fl_PNG_Image>> images;
    for (const IconFile& file : icon_files()) {
        if (file.program != program) continue;
        auto image = std::make_unique<Fl_PNG_Image>("icon", file.begin,
                                                    static_cast<int>(file.end - file.begin));
        if (image->w() > 0 && image->h() > 0 && image->d() > 0) images.push_back(std::move(image));
    }
    if (images.empty()) return 0;
    std::vector<const Fl_RGB_Image*> list;
    for (const auto& image : images) list.push_back(image.get());
    // FLTK keeps copies of the pictures.
    Fl_Window::default_icons(list.data(), static_cast<int>(list.size()));
    return static_cast<int>(list.size());
}

}  // namespace platform
