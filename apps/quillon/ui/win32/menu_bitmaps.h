// The IDE's menu and tool bar pictures as Windows bitmaps, decoded by the platform's PNG
// service from the pictures built into the IDE (menu_picture_files.h): 32-bit top-down DIB
// sections with premultiplied alpha, as menus draw them, each with a greyed copy for disabled
// items and buttons, and the same pictures as image lists for the tool bar.
#pragma once

#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "platform/picture_codecs/png_file.h"

namespace quillon {

// 0xAARRGGBB with the colour multiplied by alpha, as a 32-bit DIB holds it.
std::uint32_t premultiplied_pixel(const std::uint8_t* rgba);

class MenuBitmaps {
  public:
    // Decodes all built-in pictures; a picture that does not decode has no bitmap (null).
    MenuBitmaps();
    ~MenuBitmaps();
    MenuBitmaps(const MenuBitmaps&) = delete;
    MenuBitmaps& operator=(const MenuBitmaps&) = delete;

    int size() const { return static_cast<int>(decoded_.size()); }
    // Null for a number outside the set, as for a picture that did not decode.
    HBITMAP bitmap(int n) const { return at(bitmaps_, n); }
    HBITMAP greyed(int n) const { return at(greyed_, n); }
    // Picture n is image n of both lists; a picture that did not decode is a transparent one.
    HIMAGELIST images() const { return images_; }
    HIMAGELIST greyed_images() const { return greyed_images_; }

  private:
    static HBITMAP at(const std::vector<HBITMAP>& list, int n) {
        return n >= 0 && n < static_cast<int>(list.size()) ? list[static_cast<size_t>(n)] : nullptr;
    }

    std::vector<platform::RgbaPicture> decoded_;
    std::vector<HBITMAP> bitmaps_;
    std::vector<HBITMAP> greyed_;
    HIMAGELIST images_ = nullptr;
    HIMAGELIST greyed_images_ = nullptr;
};

}  // namespace quillon
