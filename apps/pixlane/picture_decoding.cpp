#include "apps/pixlane/picture_decoding.h"

#include <cstring>

#include "apps/pixlane/area_scale.h"
#include "apps/pixlane/bmp_format.h"
#include "platform/picture_codecs/picture_codecs.h"

namespace pixlane {
namespace {

bool starts_with(std::span<const uint8_t> file, std::initializer_list<uint8_t> magic) {
    return file.size() >= magic.size() &&
           std::memcmp(file.data(), magic.begin(), magic.size()) == 0;
}

}  // namespace

PictureKind picture_kind(std::span<const uint8_t> file) {
    if (starts_with(file, {'B', 'M'})) return PictureKind::Bmp;
    if (starts_with(file, {0xFF, 0xD8, 0xFF})) return PictureKind::Jpeg;
    if (starts_with(file, {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}) ||
        starts_with(file, {0xFF, 0x4F, 0xFF, 0x51}))
        return PictureKind::Jpeg2000;
    return PictureKind::Unknown;
}

std::optional<RgbImage> decode_picture(std::span<const uint8_t> file, bool allow_reduced,
                                       std::string* error, uint64_t max_pixels) {
    auto request = [allow_reduced, max_pixels](int margin) {
        platform::DecodeRequest r;
        r.max_pixels = max_pixels;
        if (allow_reduced) {
            r.min_width = kPictureWidth * margin;
            r.min_height = kPictureHeight * margin;
        }
        return r;
    };
    std::optional<platform::DecodedPicture> decoded;
    switch (picture_kind(file)) {
        case PictureKind::Bmp:
            return read_bmp(file, error, max_pixels);
        case PictureKind::Jpeg:
            decoded = platform::decode_jpeg(file, request(kJpegReducedMargin), error);
            break;
        case PictureKind::Jpeg2000:
            decoded = platform::decode_jpeg2000(file, request(kJpeg2000ReducedMargin), error);
            break;
        case PictureKind::Unknown:
            if (error) *error = "not a BMP, JPEG or JPEG 2000 file";
            return std::nullopt;
    }
    if (!decoded) return std::nullopt;
    RgbImage out;
    out.width = decoded->width;
    out.height = decoded->height;
    out.rgb = std::move(decoded->rgb);
    return out;
}

std::optional<BwPicture> convert_picture(std::span<const uint8_t> file, std::string* error,
                                         uint64_t max_pixels, const BlackAndWhite& how) {
    std::optional<RgbImage> decoded = decode_picture(file, true, error, max_pixels);
    if (!decoded) return std::nullopt;
    return to_black_and_white(scale_to_board(*decoded, how.fit), how);
}

}  // namespace pixlane
