/*
 * Turns picture files into the board's black-and-white form: the kind is sniffed from the leading
 * bytes, then the picture is decoded, area-averaged to the board size and thresholded. With the
 * default settings, convert_picture asks the platform for per-cell means with error bounds and
 * thresholds them. It falls back to convert_full, a complete decode, when any pixel's side stays
 * open, and for BMP or unknown content. Other settings always take a full decode, or exact means
 * for PNG. The contained variant packs the settings and the file into one buffer, runs
 * contained_conversion in a child and unpacks its answer, which is tagged by its first byte.
 */
#include "apps/pixlane/picture_decoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "apps/pixlane/area_scale.h"
#include "apps/pixlane/bmp_format.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "platform/picture_codecs/png_file.h"

namespace pixlane {
namespace {

// Content shorter than the signature never matches, so empty content comes out as Unknown.
bool starts_with(std::span<const uint8_t> file, std::initializer_list<uint8_t> magic) {
    return file.size() >= magic.size() &&
           std::memcmp(file.data(), magic.begin(), magic.size()) == 0;
}

// The threshold of the rounded mean, 127, is 126.5 on the unrounded one.
constexpr float kEdge = 126.5f;

// Whether a board pixel's means lie so close to the threshold that their bounds leave its
// side open. A pixel is white only when all three means reach the threshold, so one mean
// surely below it makes the pixel black whatever the others are.
bool undecided(const float* rgb, const float* below, const float* above) {
    bool open = false;
    for (int ch = 0; ch < 3; ++ch) {
        // Even the upper bound lies below 126.5, so the pixel is surely black and later channels
        // no longer matter. For example, a mean of 120 with an upper bound of 5 reaches only 125.
        if (rgb[ch] + above[ch] < kEdge) return false;
        // A channel is open only when it has some bound and 126.5 lies within [mean − below, mean
        // + above]. A mean of 127 with both bounds 1 spans 126 to 128 and is open. Exact means,
        // with both bounds zero, are never open.
        if ((below[ch] > 0 || above[ch] > 0) && rgb[ch] - below[ch] <= kEdge &&
            kEdge <= rgb[ch] + above[ch])
            open = true;
    }
    return open;
}

// The board picture from cell means, or nothing when some pixel is undecided.
std::optional<BwPicture> threshold_means(const platform::AreaMeans& means) {
    BwPicture out;
    for (int i = 0; i < kPixelCount; ++i) {
        const float* rgb = &means.rgb[static_cast<size_t>(i) * 3];
        const size_t at = static_cast<size_t>(i) * 3;
        if (undecided(rgb, &means.below[at], &means.above[at])) return std::nullopt;
        // White needs all three channels at or above 126.5, which is the same as every rounded
        // mean being at least 127.
        out.black[i] = !(rgb[0] >= kEdge && rgb[1] >= kEdge && rgb[2] >= kEdge);
    }
    return out;
}

std::optional<BwPicture> convert_full(std::span<const uint8_t> file, std::string* error,
                                      uint64_t max_pixels) {
    // Passing false keeps a JPEG 2000 picture at full size, so this path gives the full decode's
    // averages.
    std::optional<RgbImage> decoded = decode_picture(file, false, error, max_pixels);
    if (!decoded) return std::nullopt;
    return threshold(area_scale(*decoded, kPictureWidth, kPictureHeight));
}

// A PNG by other rules than the editor's: its exact means at the board's or the fitted size,
// rounded as area_scale rounds, so that alpha and 16-bit samples are not rounded pixel by pixel
// first.
std::optional<BwPicture> convert_png(std::span<const uint8_t> file, std::string* error,
                                     uint64_t max_pixels, const BlackAndWhite& how) {
    const std::optional<platform::AreaMeans> means = platform::png_area_means(
        file,
        [&how](int width, int height) {
            // The averaging size follows from the PNG's own width and height, fitted when how.fit
            // asks for it.
            const BoardArea area = board_area(width, height, how.fit);
            return std::pair{area.width, area.height};
        },
        max_pixels, error);
    if (!means) return std::nullopt;
    RgbImage averages(means->width, means->height);
    for (size_t i = 0; i < averages.rgb.size(); ++i)
        averages.rgb[i] = static_cast<uint8_t>(std::floor(means->rgb[i] + 0.5f));
    return to_black_and_white(place_on_board(averages), how);
}

}  // namespace

PictureKind picture_kind(std::span<const uint8_t> file) {
    // BMP is recognised by its two leading bytes "BM" and is tested before the other kinds.
    if (starts_with(file, {'B', 'M'})) return PictureKind::Bmp;
    if (platform::is_png(file)) return PictureKind::Png;
    if (starts_with(file, {0xFF, 0xD8, 0xFF})) return PictureKind::Jpeg;
    // JPEG 2000 comes either as the JP2 container, which starts with its signature box, or as a
    // bare codestream, which starts with the SOC and SIZ markers.
    if (starts_with(file, {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}) ||
        starts_with(file, {0xFF, 0x4F, 0xFF, 0x51}))
        return PictureKind::Jpeg2000;
    return PictureKind::Unknown;
}

std::optional<RgbImage> decode_picture(std::span<const uint8_t> file, bool allow_reduced,
                                       std::string* error, uint64_t max_pixels) {
    platform::DecodeRequest request;
    request.max_pixels = max_pixels;
    std::optional<platform::DecodedPicture> decoded;
    switch (picture_kind(file)) {
        case PictureKind::Bmp:
            // read_bmp already gives an RgbImage, so BMP returns at once. The other kinds fill
            // `decoded` for the shared copy below.
            return read_bmp(file, error, max_pixels);
        case PictureKind::Png:
            decoded = platform::decode_png_over_white(file, max_pixels, error);
            break;
        case PictureKind::Jpeg:
            decoded = platform::decode_jpeg(file, request, error);
            break;
        case PictureKind::Jpeg2000:
            if (allow_reduced) {
                // The decoder may choose a lower resolution level as long as each board pixel
                // keeps at least kJpeg2000SamplesPerPixel samples in each direction.
                request.min_width = kPictureWidth * kJpeg2000SamplesPerPixel;
                request.min_height = kPictureHeight * kJpeg2000SamplesPerPixel;
            }
            decoded = platform::decode_jpeg2000(file, request, error);
            break;
        case PictureKind::Unknown:
            // Only unknown content sets this fixed reason; the other failures leave whatever
            // message their decoder wrote.
            if (error) *error = kUnknownPictureReason;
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
    // Any threshold other than kWhiteFrom, any dithering or any fitting leaves the means path. PNG
    // then gets its exact means, and every other kind gets a full decode scaled to the board.
    if (how.threshold != kWhiteFrom || how.dither != Dither::Off || how.fit) {
        if (picture_kind(file) == PictureKind::Png)
            return convert_png(file, error, max_pixels, how);
        std::optional<RgbImage> decoded = decode_picture(file, false, error, max_pixels);
        if (!decoded) return std::nullopt;
        return to_black_and_white(scale_to_board(*decoded, how.fit), how);
    }
    std::optional<platform::AreaMeans> means;
    switch (picture_kind(file)) {
        case PictureKind::Png:
            means =
                platform::png_area_means(file, kPictureWidth, kPictureHeight, max_pixels, error);
            break;
        case PictureKind::Jpeg:
            means =
                platform::jpeg_area_means(file, kPictureWidth, kPictureHeight, max_pixels, error);
            break;
        case PictureKind::Jpeg2000:
            // undecided is handed in so that the cells it reports as open can be decoded again at
            // full size.
            means = platform::jpeg2000_area_means(file, kPictureWidth, kPictureHeight,
                                                  kJpeg2000SamplesPerPixel, max_pixels, error,
                                                  undecided);
            break;
        case PictureKind::Bmp:
        case PictureKind::Unknown:
            // BMP has no means path, and unknown content fails inside decode_picture with
            // kUnknownPictureReason.
            return convert_full(file, error, max_pixels);
    }
    if (!means) return std::nullopt;
    if (std::optional<BwPicture> picture = threshold_means(*means)) return picture;
    // A single open pixel sends the whole file through convert_full, which decodes it a second
    // time.
    return convert_full(file, error, max_pixels);
}

namespace {

// The contained conversion's input: the black-and-white settings, then the file. Its answer:
// 1 and the picture's pixels, or 0 and the reason.
constexpr size_t kSettingsBytes = 4;
// The first byte of the child's answer says what follows: pixel bytes or the failure text.
enum : uint8_t { kAnswerFailed = 0, kAnswerPicture = 1 };

std::vector<uint8_t> conversion_input(std::span<const uint8_t> file, const BlackAndWhite& how) {
    std::vector<uint8_t> input;
    input.reserve(kSettingsBytes + file.size());
    // The threshold travels as 16 bits, low byte first. For example, 300 is sent as 0x2C then
    // 0x01; any bits above 16 are dropped.
    input.push_back(static_cast<uint8_t>(how.threshold & 0xFF));
    input.push_back(static_cast<uint8_t>((how.threshold >> 8) & 0xFF));
    input.push_back(static_cast<uint8_t>(how.dither));
    input.push_back(how.fit ? 1 : 0);
    input.insert(input.end(), file.begin(), file.end());
    return input;
}

std::vector<uint8_t> contained_conversion(std::span<const uint8_t> input) {
    std::string why = "the decoder failed";
    std::optional<BwPicture> picture;
    // Input shorter than the four setting bytes, or with a dither value past Ordered, is not
    // converted, and the answer carries the default reason.
    if (input.size() >= kSettingsBytes && input[2] <= static_cast<uint8_t>(Dither::Ordered)) {
        BlackAndWhite how;
        how.threshold = input[0] | (input[1] << 8);
        how.dither = static_cast<Dither>(input[2]);
        how.fit = input[3] != 0;
        // The child always allows kMaxPicturePixels, whatever limit the parent would use.
        picture = convert_picture(input.subspan(kSettingsBytes), &why, kMaxPicturePixels, how);
    }
    std::vector<uint8_t> out;
    if (picture) {
        out.reserve(1 + picture->black.size());
        out.push_back(kAnswerPicture);
        // One byte per board pixel follows the tag.
        out.insert(out.end(), picture->black.begin(), picture->black.end());
    } else {
        out.reserve(1 + why.size());
        out.push_back(kAnswerFailed);
        out.insert(out.end(), why.begin(), why.end());
    }
    return out;
}

}  // namespace

const platform::ContainedWork kConversionWork{"pixlane-conversion", contained_conversion};
// The table that program_main serves first, so a child start runs the conversion and nothing else.
const platform::ContainedWork kContainedWorks[1] = {kConversionWork};

std::optional<BwPicture> convert_picture_contained(std::span<const uint8_t> file,
                                                   std::string* error, const BlackAndWhite& how,
                                                   const platform::ContainedWork& work) {
    // The child gets 60 seconds of wall time, 20 seconds of processor time and 2 GiB of memory.
    const std::optional<std::vector<uint8_t>> answer = platform::run_contained_work(
        work, conversion_input(file, how),
        {kDecodeTimeLimit, kDecodeProcessorTimeLimit, kDecodeMemoryLimit}, error);
    // An empty answer carries no tag and gives nothing; error keeps what run_contained_work wrote.
    if (!answer || answer->empty()) return std::nullopt;
    // A picture is accepted only as one tag byte plus exactly kPixelCount pixel bytes. Any other
    // answer counts as a failure, and its bytes after the first become the error text.
    if ((*answer)[0] == kAnswerPicture && answer->size() == 1 + kPixelCount) {
        BwPicture picture;
        std::copy(answer->begin() + 1, answer->end(), picture.black.begin());
        return picture;
    }
    if (error) *error = std::string(answer->begin() + 1, answer->end());
    return std::nullopt;
}

}  // namespace pixlane
