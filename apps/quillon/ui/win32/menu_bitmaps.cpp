/*
 * Turns each built-in PNG picture into two 32-bit top-down DIB sections with premultiplied alpha:
 * one in its own colours, and one faded grey for disabled items. Each set is then gathered into an
 * image list in the same order. The constructor decodes every file and keeps the decoded pixels.
 * It makes both bitmaps for each picture, and only then both lists. A picture that fails to decode
 * keeps null bitmaps and a transparent image in its place in the lists.
 */
#include "apps/quillon/ui/win32/menu_bitmaps.h"

#include <cstring>

#include "apps/quillon/ui/menu_picture_files.h"

namespace quillon {

namespace {

constexpr int kPictureSide = 16;
constexpr int kRgbaDepth = 4;
// A disabled picture is its grey, faded halfway into the light grey of the bars.
constexpr int kGreyTarget = 0xC0;
constexpr int kGreyedWeightPercent = 50;

// Pure red (255, 0, 0) gives luma 76245 / 1000 = 76, then (76 * 50 + 192 * 50) / 100 = 134; white
// gives 255, then 223.
std::uint8_t faded_grey(const std::uint8_t* rgba) {
    // The usual luma weights, in thousandths.
    const int luma = (299 * rgba[0] + 587 * rgba[1] + 114 * rgba[2]) / 1000;
    return static_cast<std::uint8_t>(
        (luma * (100 - kGreyedWeightPercent) + kGreyTarget * kGreyedWeightPercent) / 100);
}

// A DIB section of the picture's size; null when the system refuses one.
HBITMAP make_bitmap(const platform::RgbaPicture& picture, bool grey) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top-down, as the decoded rows are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // A null device context is allowed with DIB_RGB_COLORS; bits then points at width * height
    // 32-bit pixels, filled in the order of picture.rgba, which must hold four bytes for each.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    for (size_t i = 0; i < count; ++i) {
        const std::uint8_t* rgba = &picture.rgba[i * kRgbaDepth];
        if (grey) {
            const std::uint8_t level = faded_grey(rgba);
            const std::uint8_t shade[kRgbaDepth] = {level, level, level, rgba[3]};
            pixels[i] = premultiplied_pixel(shade);
        } else {
            pixels[i] = premultiplied_pixel(rgba);
        }
    }
    // Finishes GDI's pending work on the section before the bitmap is handed to a menu or an image
    // list.
    GdiFlush();
    return bitmap;
}

HIMAGELIST make_list(const std::vector<HBITMAP>& bitmaps) {
    // Room for one image per bitmap, so image n of the list is picture n.
    HIMAGELIST list = ImageList_Create(kPictureSide, kPictureSide, ILC_COLOR32,
                                       static_cast<int>(bitmaps.size()), 0);
    if (!list) return nullptr;
    // A picture that did not decode keeps its place as a transparent image.
    platform::RgbaPicture empty{kPictureSide, kPictureSide,
                                std::vector<std::uint8_t>(kPictureSide * kPictureSide * 4, 0)};
    HBITMAP blank = make_bitmap(empty, false);
    for (HBITMAP bitmap : bitmaps) ImageList_Add(list, bitmap ? bitmap : blank, nullptr);
    // ImageList_Add copies the pixels, so the blank can be freed once every picture is in.
    if (blank) DeleteObject(blank);
    return list;
}

}  // namespace

// Rounds c * a / 255 to the nearest value: rgba (255, 128, 0, 128) gives red (32640 + 127) / 255 =
// 128, green (16384 + 127) / 255 = 64 and blue 0, so 0x80804000.
std::uint32_t premultiplied_pixel(const std::uint8_t* rgba) {
    const std::uint32_t a = rgba[3];
    const auto times_alpha = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | times_alpha(rgba[0]) << 16 | times_alpha(rgba[1]) << 8 | times_alpha(rgba[2]);
}

MenuBitmaps::MenuBitmaps() {
    const auto files = menu_picture_files();
    // Every vector keeps one slot per file, so index n names the same picture in all of them.
    decoded_.resize(files.size());
    bitmaps_.assign(files.size(), nullptr);
    greyed_.assign(files.size(), nullptr);
    for (size_t n = 0; n < files.size(); ++n) {
        std::optional<platform::RgbaPicture> picture = platform::decode_png_rgba(files[n].bytes());
        if (!picture) continue;
        decoded_[n] = std::move(*picture);
        bitmaps_[n] = make_bitmap(decoded_[n], false);
        greyed_[n] = make_bitmap(decoded_[n], true);
    }
    images_ = make_list(bitmaps_);
    greyed_images_ = make_list(greyed_);
}

MenuBitmaps::~MenuBitmaps() {
    if (images_) ImageList_Destroy(images_);
    if (greyed_images_) ImageList_Destroy(greyed_images_);
    for (HBITMAP bitmap : bitmaps_)
        if (bitmap) DeleteObject(bitmap);
    for (HBITMAP bitmap : greyed_)
        if (bitmap) DeleteObject(bitmap);
}

}  // namespace quillon
