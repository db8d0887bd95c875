// JPEG and JPEG 2000 files made by the codecs here, read back through the loaders; the
// reduced-size decoding against the full one; broken files of every kind.
#include <gtest/gtest.h>

#include "apps/pixlane/area_scale.h"
#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_decoding.h"
#include "apps/pixlane/picture_files.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "tests/apps/pixlane/test_pictures.h"

namespace pixlane {
namespace {

platform::DecodedPicture as_decoded(const RgbImage& img) {
    return {img.width, img.height, img.rgb};
}

std::vector<uint8_t> jpeg_of(const RgbImage& img, int quality = 95) {
    return platform::encode_jpeg(as_decoded(img), quality);
}
std::vector<uint8_t> j2k_of(const RgbImage& img, platform::Jpeg2000Container c, float ratio = 0) {
    return platform::encode_jpeg2000(as_decoded(img), c, ratio);
}

// A 400 × 112 picture (four times the board) with a frame and a block: sharp edges that fall
// on board pixel boundaries, so lossy coding cannot move the threshold.
RgbImage board_like_picture() {
    RgbImage img = rectangle_picture(384, 112, 40, 20, 200, 80);
    for (int x = 0; x < 384; ++x)
        for (int y : {0, 1, 2, 3}) std::fill_n(img.pixel(x, y), 3, 0);
    return img;
}

BwPicture board_like_expected() {
    BwPicture p;
    for (int x = 0; x < 96; ++x) p.set(x, 0, true);
    for (int y = 5; y < 20; ++y)
        for (int x = 10; x < 50; ++x) p.set(x, y, true);
    return p;
}

// Smoothly varying colours with some edges, like a photograph: what reduced decoding must
// keep close to the full decode.
RgbImage photo_like(int w, int h) {
    RgbImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.pixel(x, y);
            p[0] = static_cast<uint8_t>((x * 255) / w);
            p[1] = static_cast<uint8_t>((y * 255) / h);
            p[2] = static_cast<uint8_t>(((x / 37 + y / 23) % 2) ? 220 : 30);
        }
    return img;
}

TEST(PictureKind, FoundByContent) {
    const RgbImage img = board_like_picture();
    using platform::Jpeg2000Container;
    EXPECT_EQ(picture_kind(write_bmp(img)), PictureKind::Bmp);
    EXPECT_EQ(picture_kind(jpeg_of(img)), PictureKind::Jpeg);
    EXPECT_EQ(picture_kind(j2k_of(img, Jpeg2000Container::Jp2)), PictureKind::Jpeg2000);
    EXPECT_EQ(picture_kind(j2k_of(img, Jpeg2000Container::Codestream)), PictureKind::Jpeg2000);
    EXPECT_EQ(picture_kind(std::vector<uint8_t>{'G', 'I', 'F', '8'}), PictureKind::Unknown);
    EXPECT_EQ(picture_kind(std::vector<uint8_t>{}), PictureKind::Unknown);
}

TEST(Loading, EveryKindThroughBothPictureItems) {
    const RgbImage img = board_like_picture();
    using platform::Jpeg2000Container;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const std::vector<Case> cases = {
        {"BMP", write_bmp(img)},
        {"JPEG", jpeg_of(img)},
        {"JP2 lossless", j2k_of(img, Jpeg2000Container::Jp2)},
        {"J2K lossless", j2k_of(img, Jpeg2000Container::Codestream)},
        {"J2K lossy", j2k_of(img, Jpeg2000Container::Codestream, 10)},
    };
    for (const Case& c : cases)
        for (FileKind item : {FileKind::Bmp, FileKind::Jpeg}) {
            SCOPED_TRACE(testing::Message() << c.name << " through item " << int(item));
            ASSERT_FALSE(c.file.empty());
            std::string error;
            const std::optional<BwPicture> p = load_picture(item, c.file, &error);
            ASSERT_TRUE(p) << error;
            EXPECT_EQ(*p, board_like_expected());
        }
}

TEST(Loading, GreyAndSubsampledJpeg) {
    // A grey-scale JPEG 2000 (one component) is not made by our encoder; a JPEG at low quality
    // with 4:2:0 chroma still keeps a black block black.
    const RgbImage img = board_like_picture();
    const std::optional<BwPicture> p = load_picture(FileKind::Jpeg, jpeg_of(img, 40));
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, board_like_expected());
}

TEST(Loading, ReducedDecodingStaysWithinTheThresholdTolerance) {
    using platform::Jpeg2000Container;
    RgbImage img = photo_like(3000, 1000);
    // Thin diagonal stripes: detail far finer than a board pixel.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (((x * 7 + y * 3) / 101) % 5 == 0) img.pixel(x, y)[1] = 0;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int margin;
    };
    const std::vector<Case> cases = {
        {"JPEG", jpeg_of(img, 90), kJpegReducedMargin},
        {"J2K lossy", j2k_of(img, Jpeg2000Container::Codestream, 20), kJpeg2000ReducedMargin},
        {"JP2 lossless", j2k_of(img, Jpeg2000Container::Jp2), kJpeg2000ReducedMargin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RgbImage> full = decode_picture(c.file, false);
        const std::optional<RgbImage> reduced = decode_picture(c.file, true);
        ASSERT_TRUE(full && reduced);
        EXPECT_EQ(full->width, 3000);
        // The fast path did reduce, and no further than the margin allows.
        EXPECT_LT(reduced->width, full->width);
        EXPECT_GE(reduced->width, 96 * c.margin);
        EXPECT_GE(reduced->height, 28 * c.margin);
        const RgbImage a = area_scale(*full, 96, 28), b = area_scale(*reduced, 96, 28);
        int worst = 0;
        for (size_t i = 0; i < a.rgb.size(); ++i)
            worst = std::max(worst, std::abs(a.rgb[i] - b.rgb[i]));
        EXPECT_LE(worst, kReducedDecodeTolerance);
        // So a board pixel can differ only where the full picture's mean lies that close to
        // the threshold.
        for (int i = 0; i < kPixelCount; ++i) {
            const uint8_t* p = &a.rgb[i * 3];
            const uint8_t* q = &b.rgb[i * 3];
            if (is_white(p[0], p[1], p[2]) == is_white(q[0], q[1], q[2])) continue;
            const int distance =
                std::min({std::abs(p[0] - 127), std::abs(p[1] - 127), std::abs(p[2] - 127)});
            EXPECT_LE(distance, kReducedDecodeTolerance) << "pixel " << i;
        }
    }
}

TEST(Loading, SmallPicturesAreDecodedWhole) {
    const std::vector<uint8_t> file = jpeg_of(photo_like(400, 120));
    const std::optional<RgbImage> reduced = decode_picture(file, true);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->width, 400);
    EXPECT_EQ(reduced->height, 120);
}

TEST(Loading, BrokenFilesFailWithoutHarm) {
    using platform::Jpeg2000Container;
    const RgbImage img = photo_like(300, 200);
    const std::vector<uint8_t> bmp = write_bmp(img), jpeg = jpeg_of(img),
                               jp2 = j2k_of(img, Jpeg2000Container::Jp2, 10),
                               j2k = j2k_of(img, Jpeg2000Container::Codestream, 10);
    auto cut = [](const std::vector<uint8_t>& f, size_t n) {
        return std::vector<uint8_t>(f.begin(), f.begin() + std::min(n, f.size()));
    };
    auto scrambled = [](std::vector<uint8_t> f, size_t from) {
        uint32_t seed = 99;
        for (size_t i = from; i < f.size(); ++i)
            f[i] ^= static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
        return f;
    };
    // A JPEG header that claims 20000 × 20000 pixels: over the limit.
    std::vector<uint8_t> huge_jpeg = jpeg;
    for (size_t i = 2; i + 9 < huge_jpeg.size(); ++i)
        if (huge_jpeg[i] == 0xFF && huge_jpeg[i + 1] == 0xC0) {
            huge_jpeg[i + 5] = 20000 >> 8;
            huge_jpeg[i + 6] = 20000 & 0xFF;
            huge_jpeg[i + 7] = 20000 >> 8;
            huge_jpeg[i + 8] = 20000 & 0xFF;
            break;
        }
    // A codestream whose size marker claims 20000 × 20000 pixels.
    std::vector<uint8_t> huge_j2k = j2k;
    for (int at : {8, 12})  // Xsiz and Ysiz follow the SIZ marker, its length and Rsiz
        for (int i = 0; i < 4; ++i) huge_j2k[at + i] = (20000u >> (24 - 8 * i)) & 0xFF;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"J2K over 100 megapixels", huge_j2k},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"BMP cut in half", cut(bmp, bmp.size() / 2)},
        {"JPEG cut in half", cut(jpeg, jpeg.size() / 2)},
        {"JPEG cut in its header", cut(jpeg, 100)},
        {"JPEG scrambled after the header", scrambled(jpeg, 700)},
        {"JPEG over 100 megapixels", huge_jpeg},
        {"JP2 cut in half", cut(jp2, jp2.size() / 2)},
        {"JP2 cut in its header", cut(jp2, 60)},
        {"J2K cut in half", cut(j2k, j2k.size() / 2)},
        {"J2K signature only", cut(j2k, 4)},
        {"J2K scrambled header", scrambled(j2k, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(load_picture(FileKind::Jpeg, c.file, &error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(load_picture(FileKind::Jpeg, huge_jpeg, &error));
    EXPECT_EQ(error, "picture too large");
    EXPECT_FALSE(load_picture(FileKind::Jpeg, huge_j2k, &error));
    EXPECT_EQ(error, "picture too large");
}

}  // namespace
}  // namespace pixlane
