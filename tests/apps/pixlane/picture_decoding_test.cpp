// JPEG and JPEG 2000 files made by the codecs here, read back through the loaders; the
// reduced-size decoding against the full one; broken files of every kind.
#include "apps/pixlane/picture_decoding.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "apps/pixlane/area_scale.h"
#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_files.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "platform/picture_codecs/png_file.h"
#include "tests/apps/pixlane/jp2_files.h"
#include "tests/apps/pixlane/test_pictures.h"
#include "tests/support/picture_layouts.h"

namespace pixlane {
namespace {

platform::DecodedPicture as_decoded(const RgbImage& img) {
    return {img.width, img.height, img.rgb};
}

std::vector<uint8_t> jpeg_of(const RgbImage& img, int quality = 95,
                             const test_support::JpegLayout& layout = {}) {
    return test_support::encode_jpeg(as_decoded(img), quality, layout);
}
std::vector<uint8_t> j2k_of(const RgbImage& img, test_support::Jpeg2000Container c, float ratio = 0,
                            const test_support::Jpeg2000Layout& layout = {}) {
    return test_support::encode_jpeg2000(as_decoded(img), c, ratio, layout);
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

// A picture as a PNG file's bytes, written by the PNG service: 8-bit RGB, or RGBA with the
// alpha given per pixel.
std::vector<uint8_t> png_of(const RgbImage& img, const std::vector<uint8_t>& alpha = {}) {
    const TempFolder folder;
    const std::string path = folder.file("picture.png");
    platform::RgbaPicture rgba{img.width, img.height, {}};
    for (size_t i = 0; i < img.rgb.size() / 3; ++i) {
        rgba.rgba.insert(rgba.rgba.end(), img.rgb.begin() + i * 3, img.rgb.begin() + i * 3 + 3);
        rgba.rgba.push_back(alpha.empty() ? 255 : alpha[i]);
    }
    if (!platform::write_png_rgba(path, rgba)) throw std::runtime_error("cannot write " + path);
    return file_bytes(path);
}

TEST(PictureKind, FoundByContent) {
    const RgbImage img = board_like_picture();
    using test_support::Jpeg2000Container;
    EXPECT_EQ(picture_kind(write_bmp(img)), PictureKind::Bmp);
    EXPECT_EQ(picture_kind(jpeg_of(img)), PictureKind::Jpeg);
    EXPECT_EQ(picture_kind(png_of(img)), PictureKind::Png);
    EXPECT_EQ(picture_kind(j2k_of(img, Jpeg2000Container::Jp2)), PictureKind::Jpeg2000);
    EXPECT_EQ(picture_kind(j2k_of(img, Jpeg2000Container::Codestream)), PictureKind::Jpeg2000);
    EXPECT_EQ(picture_kind(std::vector<uint8_t>{'G', 'I', 'F', '8'}), PictureKind::Unknown);
    EXPECT_EQ(picture_kind(std::vector<uint8_t>{}), PictureKind::Unknown);
}

TEST(Loading, EveryKindThroughBothPictureItems) {
    const RgbImage img = board_like_picture();
    using test_support::Jpeg2000Container;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const std::vector<Case> cases = {
        {"BMP", write_bmp(img)},
        {"JPEG", jpeg_of(img)},
        {"PNG", png_of(img)},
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

// Transparent parts count as white, partly transparent ones by their alpha: black at alpha
// 128 lies just over the threshold (127.0 of 255 shows through), at 129 just under.
TEST(Loading, TransparentPngPartsCountAsWhite) {
    const RgbImage black(kPictureWidth, kPictureHeight, 0);
    struct Case {
        uint8_t alpha;
        bool black;
    };
    for (const Case c : {Case{0, false}, Case{128, false}, Case{129, true}, Case{255, true}}) {
        SCOPED_TRACE(int(c.alpha));
        const std::vector<uint8_t> alpha(kPixelCount, c.alpha);
        std::string error;
        const std::optional<BwPicture> p =
            load_picture(FileKind::Bmp, png_of(black, alpha), &error);
        ASSERT_TRUE(p) << error;
        BwPicture expected;
        expected.black.fill(c.black);
        EXPECT_EQ(*p, expected);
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

// What the exactness tests compare with: the full decode, averaged exactly, and for each
// board pixel how far its darkest channel's mean lies from the threshold (126.5 on the
// unrounded mean is 127 on the rounded one).
struct FullDecode {
    BwPicture picture;
    std::vector<double> means;
    std::array<double, kPixelCount> distance{};
};

FullDecode full_decode_of(const RgbImage& full) {
    FullDecode out;
    out.picture = threshold(area_scale(full, kPictureWidth, kPictureHeight));
    out.means = area_means(full, kPictureWidth, kPictureHeight);
    for (int i = 0; i < kPixelCount; ++i) {
        const double* m = &out.means[static_cast<size_t>(i) * 3];
        out.distance[i] = std::abs(std::min({m[0], m[1], m[2]}) - 126.5);
    }
    return out;
}

// Every board pixel whose darkest mean lies more than two levels from the threshold comes
// out as in the full decode.
void expect_as_full_decode(const std::vector<uint8_t>& file, const FullDecode& full) {
    std::string error;
    const std::optional<BwPicture> p = load_picture(FileKind::Jpeg, file, &error);
    ASSERT_TRUE(p) << error;
    int wrong = 0;
    for (int i = 0; i < kPixelCount; ++i)
        if (full.distance[i] > 2 && p->black[i] != full.picture.black[i]) {
            if (++wrong <= 5)
                ADD_FAILURE() << "board pixel " << i % kPictureWidth << "," << i / kPictureWidth
                              << ": darkest mean " << full.distance[i] << " from the threshold";
        }
    EXPECT_EQ(wrong, 0);
}

// Light grey (160) with a one-pixel black frame on all four edges: each edge line's board
// pixels have the mean 155 or more, so the whole board picture is white.
RgbImage framed_grey(int w, int h) {
    RgbImage img(w, h, 160);
    for (int x = 0; x < w; ++x) {
        std::fill_n(img.pixel(x, 0), 3, 0);
        std::fill_n(img.pixel(x, h - 1), 3, 0);
    }
    for (int y = 0; y < h; ++y) {
        std::fill_n(img.pixel(0, y), 3, 0);
        std::fill_n(img.pixel(w - 1, y), 3, 0);
    }
    return img;
}

// Black marks of many sizes on white, like text: sharp edges everywhere, ringing that the
// decoder clamps at both ends.
RgbImage text_like(int w, int h) {
    RgbImage img(w, h, 255);
    uint32_t seed = 7;
    auto next = [&seed](int n) {
        return static_cast<int>((seed = seed * 1664525 + 1013904223) >> 8) % n;
    };
    for (int i = 0; i < w * h / 400; ++i) {
        const int x0 = next(w), y0 = next(h), x1 = std::min(w, x0 + 1 + next(9)),
                  y1 = std::min(h, y0 + 1 + next(13));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) std::fill_n(img.pixel(x, y), 3, 0);
    }
    return img;
}

// One-pixel stripes of saturated colours: chroma subsampling and ringing push many pixels
// out of range, where the colour conversion clamps.
RgbImage saturated_stripes(int w, int h) {
    static const uint8_t colours[][3] = {{255, 0, 0},   {0, 0, 255},     {255, 255, 0},
                                         {0, 255, 255}, {255, 255, 255}, {0, 0, 0}};
    RgbImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = colours[(x + (y / 3) * 2) % 6];
            std::copy_n(c, 3, img.pixel(x, y));
        }
    return img;
}

// What the benchmark photo holds, smaller: a red ramp, a green disc and a checker of
// saturated blue, all with noise, so that the colour conversion clamps in many places and
// chroma edges cut through blocks.
RgbImage noisy_checker(int w, int h) {
    RgbImage img(w, h);
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.pixel(x, y);
            seed = seed * 1664525 + 1013904223;
            const int noise = static_cast<int>(seed >> 27) - 16;
            const int dx = x - w / 2, dy = y - h / 2;
            const bool disc = dx * dx + dy * dy < (h * 3 / 10) * (h * 3 / 10);
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / w + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp((disc ? 40 : 200) + noise, 0, 255));
            p[2] = static_cast<uint8_t>(
                std::clamp(((x / 37 + y / 37) % 2 ? 230 : 20) + noise, 0, 255));
        }
    return img;
}

// A progressive file that ends after its first `scans` scans (and its end marker): the
// decoder smooths the blocks whose coefficients never came.
std::vector<uint8_t> progressive_cut_after(const std::vector<uint8_t>& file, int scans) {
    int seen = 0;
    for (size_t i = 2; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA && ++seen > scans) {
            std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(i));
            cut.insert(cut.end(), {0xFF, 0xD9});
            return cut;
        }
    return file;
}

TEST(Exactness, JpegAsTheFullDecode) {
    using test_support::JpegLayout;
    RgbImage striped = photo_like(1601, 463);
    for (int y = 0; y < striped.height; ++y)
        for (int x = 0; x < striped.width; ++x)
            if (((x * 7 + y * 3) / 101) % 5 == 0) striped.pixel(x, y)[1] = 0;
    struct Case {
        const char* name;
        RgbImage picture;
        int quality;
        JpegLayout layout;
    };
    const JpegLayout s420{}, s422{2, 1}, s444{1, 1}, s440{1, 2}, progressive{2, 2, true},
        grey{1, 1, false, true}, grey_progressive{1, 1, true, true},
        restarts{2, 1, false, false, 3}, scan_per_component{2, 2, false, false, 0, true},
        cmyk{1, 1, false, false, 0, false, true};
    const std::vector<Case> cases = {
        // Odd sizes at every DCT scale, frames on all four edges.
        {"frame 3073 x 897 4:2:0", framed_grey(3073, 897), 95, s420},
        {"frame 1537 x 449 4:2:2", framed_grey(1537, 449), 95, s422},
        {"frame 769 x 225 4:4:4", framed_grey(769, 225), 95, s444},
        {"frame 193 x 57 progressive", framed_grey(193, 57), 95, progressive},
        {"frame 97 x 29 grey", framed_grey(97, 29), 95, grey},
        {"frame 61 x 19, smaller than the board", framed_grey(61, 19), 95, s420},
        {"striped photo 1601 x 463 progressive", striped, 90, progressive},
        {"striped photo 1601 x 463 4:2:2", striped, 75, s422},
        {"text 1203 x 377 4:2:0", text_like(1203, 377), 40, s420},
        {"text 1203 x 377 grey", text_like(1203, 377), 30, grey},
        {"saturated stripes 1001 x 299 4:2:0", saturated_stripes(1001, 299), 50, s420},
        {"saturated stripes 1001 x 299 4:4:4", saturated_stripes(1001, 299), 90, s444},
        {"saturated stripes 1001 x 299 progressive", saturated_stripes(1001, 299), 70, progressive},
        {"striped photo 1601 x 463 4:4:0", striped, 85, s440},
        {"text 1203 x 377 4:2:2, a restart every 3 MCUs", text_like(1203, 377), 60, restarts},
        {"text 1203 x 377 grey progressive", text_like(1203, 377), 50, grey_progressive},
        {"frame 1537 x 449, one scan per component", framed_grey(1537, 449), 90,
         scan_per_component},
        {"noisy checker 2003 x 1501 4:2:0", noisy_checker(2003, 1501), 90, s420},
        {"noisy checker 1001 x 751 4:4:4", noisy_checker(1001, 751), 75, s444},
        {"noisy checker 1001 x 751 4:2:2 progressive", noisy_checker(1001, 751), 90,
         JpegLayout{2, 1, true}},
        {"frame 769 x 225 CMYK", framed_grey(769, 225), 90, cmyk},
        {"frame 97 x 29 4:2:0", framed_grey(97, 29), 80, s420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = jpeg_of(c.picture, c.quality, c.layout);
        ASSERT_FALSE(file.empty());
        const std::optional<RgbImage> full = decode_picture(file, false);
        ASSERT_TRUE(full);
        ASSERT_EQ(full->width, c.picture.width);
        expect_as_full_decode(file, full_decode_of(*full));
    }
    // Progressive files that stop after some of their scans: the decoder smooths the blocks
    // whose coefficients never came.
    for (int scans : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << "progressive, only its first " << scans << " scans");
        const std::vector<uint8_t> file =
            progressive_cut_after(jpeg_of(striped, 90, progressive), scans);
        const std::optional<RgbImage> full = decode_picture(file, false);
        ASSERT_TRUE(full);
        expect_as_full_decode(file, full_decode_of(*full));
    }
}

TEST(Exactness, JpegEdgeLinesCountByTheirTrueSize) {
    // The edge rows and columns stand for fewer source pixels than the others; counted as
    // whole ones, the black frame would blacken them. (The corners, where two frame lines
    // meet, may be black at the smaller sizes: there the frame fills a quarter of them.)
    for (const auto& [w, h] : {std::pair{3073, 897}, {1537, 449}, {769, 225}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const std::optional<BwPicture> p =
            load_picture(FileKind::Jpeg, jpeg_of(framed_grey(w, h), 95));
        ASSERT_TRUE(p);
        for (int x = 1; x + 1 < kPictureWidth; ++x)
            for (int y : {0, kPictureHeight - 1}) EXPECT_FALSE(p->at(x, y)) << x << "," << y;
        for (int y = 1; y + 1 < kPictureHeight; ++y)
            for (int x : {0, kPictureWidth - 1}) EXPECT_FALSE(p->at(x, y)) << x << "," << y;
    }
}

// Pictures that make a lower resolution level's means stray most from the full decode's:
// sharp black and white edges at and beside the board pixels' edges, stripes and checkers
// near the wavelet's own scale.
std::vector<std::pair<std::string, RgbImage>> hard_pictures(int w, int h) {
    std::vector<std::pair<std::string, RgbImage>> out;
    const double cell_w = static_cast<double>(w) / kPictureWidth;
    for (int shift : {0, 1, 2, 3, 5}) {
        // Every other board column black, its edge moved `shift` pixels off the cell edge.
        RgbImage img(w, h, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (static_cast<int>((x + shift) / cell_w) % 2 == 0)
                    std::fill_n(img.pixel(x, y), 3, 0);
        out.emplace_back("columns shifted " + std::to_string(shift), std::move(img));
    }
    for (int period : {2, 3, 4, 6, 8, 16}) {
        RgbImage img(w, h, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x / period + y / period) % 2 == 0) std::fill_n(img.pixel(x, y), 3, 0);
        out.emplace_back("checker " + std::to_string(period), std::move(img));
    }
    // Half of each board pixel black, half white, split at its middle.
    RgbImage halves(w, h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::fmod(x / cell_w, 1.0) < 0.5) std::fill_n(halves.pixel(x, y), 3, 0);
    out.emplace_back("halves", std::move(halves));
    // Thin lines, one pixel wide, at spacings from 2 to 9, white on black and black on white,
    // at the extremes and just inside them: lossy coding rings around them, and the full
    // decode clamps that ringing.
    for (int spacing : {2, 3, 5, 9})
        for (uint8_t line : {uint8_t{0}, uint8_t{255}, uint8_t{4}, uint8_t{251}}) {
            RgbImage img(w, h, static_cast<uint8_t>(255 - line));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (x % spacing == 0 || (y % (spacing + 1) == 0 && x < w / 2))
                        std::fill_n(img.pixel(x, y), 3, line);
            out.emplace_back("lines " + std::to_string(spacing) + " of " + std::to_string(line),
                             std::move(img));
        }
    out.emplace_back("text", text_like(w, h));
    out.emplace_back("photo", photo_like(w, h));
    return out;
}

TEST(Exactness, Jpeg2000ReductionStaysWithinItsBounds) {
    // 1601 × 479: 16.7 × 17.1 pixels per board pixel, so dropping one, two and three levels
    // leaves about 8, 4 and 2 samples per board pixel. Both filters, lossless and lossy, one
    // tile and tiles cut off the picture's origin.
    using test_support::Jpeg2000Container;
    using test_support::Jpeg2000Layout;
    Jpeg2000Layout reversible{};
    reversible.reversible = true;
    Jpeg2000Layout tiled{};
    tiled.tile_size = 200;
    tiled.origin = 37;
    struct Coding {
        const char* name;
        float ratio;
        Jpeg2000Layout layout;
    };
    const std::vector<Coding> codings = {{"5/3 lossless", 0, {}},
                                         {"9/7 ratio 12", 12, {}},
                                         {"5/3 ratio 12", 12, reversible},
                                         {"9/7 ratio 40 in tiles off the origin", 40, tiled}};
    std::map<int, std::pair<double, double>> worst;  // error, and the bound beside it
    for (const auto& [name, img] : hard_pictures(1601, 479))
        for (const Coding& coding : codings) {
            SCOPED_TRACE(testing::Message() << name << ", " << coding.name);
            const std::vector<uint8_t> file =
                j2k_of(img, Jpeg2000Container::Codestream, coding.ratio, coding.layout);
            const auto full = platform::jpeg2000_area_means(file, 96, 28, 0, kMaxPicturePixels);
            ASSERT_TRUE(full);
            for (int samples : {2, 4, 8}) {
                const auto reduced =
                    platform::jpeg2000_area_means(file, 96, 28, samples, kMaxPicturePixels);
                ASSERT_TRUE(reduced);
                for (size_t i = 0; i < full->rgb.size(); ++i) {
                    const double error = full->rgb[i] - reduced->rgb[i];
                    ASSERT_GT(reduced->above[i], 0) << "cell " << i / 3;
                    ASSERT_LE(error, reduced->above[i]) << "cell " << i / 3 << ", " << samples;
                    ASSERT_GE(error, -reduced->below[i]) << "cell " << i / 3 << ", " << samples;
                    if (std::abs(error) > worst[samples].first)
                        worst[samples] = {std::abs(error),
                                          error > 0 ? reduced->above[i] : reduced->below[i]};
                }
            }
        }
    for (const auto& [samples, at] : worst)
        std::printf("worst error at %d samples per board pixel: %.2f levels (bound there %.1f)\n",
                    samples, at.first, at.second);
}

// The full decode of a picture whose components are all spaced dx × dy on its grid, put
// back on that grid by repeating each sample: the picture a viewer shows.
RgbImage on_reference_grid(const RgbImage& samples, int width, int height, int dx, int dy) {
    RgbImage out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(samples.pixel(x / dx, y / dy), 3, out.pixel(x, y));
    return out;
}

TEST(Exactness, Jpeg2000AsTheFullDecode) {
    using test_support::Jpeg2000Container;
    using test_support::Jpeg2000Layout;
    RgbImage striped = photo_like(1601, 463);
    for (int y = 0; y < striped.height; ++y)
        for (int x = 0; x < striped.width; ++x)
            if (((x * 7 + y * 3) / 101) % 5 == 0) striped.pixel(x, y)[1] = 0;
    struct Case {
        const char* name;
        RgbImage picture;
        Jpeg2000Container container;
        float ratio;
        Jpeg2000Layout layout;
    };
    const Jpeg2000Layout ycc422{true, 1, 1, 2, 1}, ycc420{true, 1, 1, 2, 2},
        spaced{false, 17, 7, 17, 7};
    const std::vector<Case> cases = {
        {"frame 3073 x 897 lossless", framed_grey(3073, 897), Jpeg2000Container::Jp2, 0, {}},
        {"frame 1537 x 449 lossy", framed_grey(1537, 449), Jpeg2000Container::Codestream, 20, {}},
        {"striped photo 1601 x 463 lossy", striped, Jpeg2000Container::Codestream, 20, {}},
        {"striped photo 1601 x 463 lossy in tiles",
         striped,
         Jpeg2000Container::Jp2,
         20,
         {false, 1, 1, 1, 1, 256}},
        {"striped photo 1601 x 463 4:2:2 codestream", striped, Jpeg2000Container::Codestream, 0,
         ycc422},
        {"text 1203 x 377 4:2:0 JP2", text_like(1203, 377), Jpeg2000Container::Jp2, 8, ycc420},
        {"frame 769 x 225 4:2:2 codestream", framed_grey(769, 225), Jpeg2000Container::Codestream,
         0, ycc422},
        // Every component spaced 17 × 7 on a 4336 × 1037 grid: 256 × 149 samples, fewer per
        // board pixel than a level may drop.
        {"components spaced 17 x 7", photo_like(4336, 1037), Jpeg2000Container::Codestream, 0,
         spaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = j2k_of(c.picture, c.container, c.ratio, c.layout);
        ASSERT_FALSE(file.empty());
        std::optional<RgbImage> full = decode_picture(file, false);
        ASSERT_TRUE(full);
        if (c.layout.luma_dx > 1)
            full = on_reference_grid(*full, c.picture.width, c.picture.height, c.layout.luma_dx,
                                     c.layout.luma_dy);
        ASSERT_EQ(full->width, c.picture.width);
        ASSERT_EQ(full->height, c.picture.height);
        expect_as_full_decode(file, full_decode_of(*full));
    }
}

TEST(Exactness, Jpeg2000CellsPickedForExactnessGetTheFullDecodesMeans) {
    // Cells picked one by one and in blocks, at the picture's edges and inside, get the means
    // of the full decode from a decode of just their part; the others keep the reduced ones.
    // (3202 × 958 leaves even subsampled chroma enough samples to drop a level.)
    using test_support::Jpeg2000Container;
    using test_support::Jpeg2000Layout;
    const std::vector<int> picked = {0,           1,       95,          96 * 5 + 40, 96 * 5 + 41,
                                     96 * 6 + 40, 96 * 27, 96 * 28 - 1, 96 * 13 + 77};
    for (const auto& [name, layout] :
         {std::pair{"RGB", Jpeg2000Layout{}}, std::pair{"4:2:2", Jpeg2000Layout{true, 1, 1, 2, 1}},
          std::pair{"4:2:0", Jpeg2000Layout{true, 1, 1, 2, 2}},
          std::pair{"RGB in tiles", Jpeg2000Layout{false, 1, 1, 1, 1, 512}}}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file =
            j2k_of(text_like(3202, 958), Jpeg2000Container::Codestream, 0, layout);
        const auto full = platform::jpeg2000_area_means(file, 96, 28, 0, kMaxPicturePixels);
        const auto plain = platform::jpeg2000_area_means(file, 96, 28, 8, kMaxPicturePixels);
        // The cells are asked about once a level, in order: picked at every level they reach
        // the full size; picked at the first only, the level above the first decode's.
        int asked = 0;
        auto pick = [&](bool every_level) {
            return [&, every_level](const float*, const float*, const float*) {
                const int cell = asked++;
                return (every_level || cell < kPixelCount) &&
                       std::find(picked.begin(), picked.end(), cell % kPixelCount) != picked.end();
            };
        };
        const auto middle =
            platform::jpeg2000_area_means(file, 96, 28, 8, kMaxPicturePixels, nullptr, pick(false));
        ASSERT_TRUE(full && plain && middle);
        // Subsampled chroma keeps too few samples to drop two levels: the level above the first
        // decode is the full size there.
        const bool two_levels = layout.chroma_dx == 1;
        EXPECT_EQ(asked, two_levels ? 2 * kPixelCount : kPixelCount);
        for (int cell : picked)
            for (int ch = 0; ch < 3; ++ch) {
                const size_t at = static_cast<size_t>(cell) * 3 + ch;
                EXPECT_NE(middle->rgb[at], plain->rgb[at]) << "cell " << cell;
                EXPECT_LT(middle->above[at], plain->above[at]) << "cell " << cell;
                EXPECT_EQ(middle->above[at] > 0, two_levels) << "cell " << cell;
                EXPECT_GE(full->rgb[at], middle->rgb[at] - middle->below[at]) << "cell " << cell;
                EXPECT_LE(full->rgb[at], middle->rgb[at] + middle->above[at]) << "cell " << cell;
            }
        asked = 0;
        const auto refined =
            platform::jpeg2000_area_means(file, 96, 28, 8, kMaxPicturePixels, nullptr, pick(true));
        ASSERT_TRUE(refined);
        EXPECT_EQ(asked % kPixelCount, 0);
        EXPECT_EQ(asked, two_levels ? 2 * kPixelCount : kPixelCount);
        for (int i = 0; i < kPixelCount; ++i) {
            const bool is_picked = std::find(picked.begin(), picked.end(), i) != picked.end();
            for (int ch = 0; ch < 3; ++ch) {
                const size_t at = static_cast<size_t>(i) * 3 + ch;
                if (is_picked) {
                    EXPECT_NEAR(refined->rgb[at], full->rgb[at], 1e-3) << "cell " << i;
                    EXPECT_EQ(refined->below[at], 0.0f);
                    EXPECT_EQ(refined->above[at], 0.0f);
                } else {
                    EXPECT_EQ(refined->rgb[at], plain->rgb[at]) << "cell " << i;
                    EXPECT_GT(refined->below[at], 0.0f);
                    EXPECT_GT(refined->above[at], 0.0f);
                }
            }
        }
    }
}

TEST(Exactness, Jpeg2000EveryCellPickedGetsTheFullDecodesMeans) {
    // Every cell picked, on a picture large enough that a part may not take a whole row of
    // cells: the parts split rows and columns, and still every cell gets its exact means.
    const std::vector<uint8_t> file =
        j2k_of(text_like(4800, 1600), test_support::Jpeg2000Container::Jp2, 20);
    const auto full = platform::jpeg2000_area_means(file, 96, 28, 0, kMaxPicturePixels);
    const auto refined = platform::jpeg2000_area_means(
        file, 96, 28, 8, kMaxPicturePixels, nullptr,
        [](const float*, const float*, const float*) { return true; });
    ASSERT_TRUE(full && refined);
    for (size_t at = 0; at < full->rgb.size(); ++at) {
        EXPECT_NEAR(refined->rgb[at], full->rgb[at], 1e-3) << "cell " << at / 3;
        EXPECT_EQ(refined->below[at], 0.0f) << "cell " << at / 3;
        EXPECT_EQ(refined->above[at], 0.0f) << "cell " << at / 3;
    }
}

TEST(Exactness, Jpeg2000SubsampledChromaWithoutColourBoxIsYcc) {
    // Light blue (150, 150, 255) is white on the board; its Cr (113) read as blue would make
    // it black.
    using test_support::Jpeg2000Container;
    RgbImage img(801, 233);
    for (size_t i = 0; i < img.rgb.size(); i += 3) {
        img.rgb[i] = img.rgb[i + 1] = 150;
        img.rgb[i + 2] = 255;
    }
    for (const test_support::Jpeg2000Layout& layout :
         {test_support::Jpeg2000Layout{true, 1, 1, 2, 1},
          test_support::Jpeg2000Layout{true, 1, 1, 2, 2}}) {
        SCOPED_TRACE(testing::Message()
                     << "chroma " << layout.chroma_dx << " x " << layout.chroma_dy);
        const std::optional<BwPicture> p =
            load_picture(FileKind::Jpeg, j2k_of(img, Jpeg2000Container::Codestream, 0, layout));
        ASSERT_TRUE(p);
        EXPECT_EQ(*p, BwPicture{});
    }
}

// Palette indices in the red samples of a picture: what a one-component codestream of
// indices is made from.
RgbImage index_picture(int w, int h, const std::function<int(int x, int y)>& index) {
    RgbImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.pixel(x, y)[0] = static_cast<uint8_t>(index(x, y));
    return img;
}

// A palette whose neighbouring entries are far apart: a mean of indices names a colour
// unlike the mean of their colours.
std::vector<std::vector<uint32_t>> scrambled_palette(int entries, uint32_t scale) {
    std::vector<std::vector<uint32_t>> out;
    for (int i = 0; i < entries; ++i)
        out.push_back({(i * 97u + 13) % 256 * scale, (i * 57u + 100) % 256 * scale,
                       (i * 151u + 40) % 256 * scale});
    return out;
}

std::vector<uint8_t> index_codestream(const RgbImage& indices, int tile_size = 0) {
    test_support::Jpeg2000Layout layout;
    layout.grey = true;
    layout.tile_size = tile_size;
    return j2k_of(indices, test_support::Jpeg2000Container::Codestream, 0, layout);
}

TEST(Exactness, Jpeg2000PaletteAsTheFullDecode) {
    // Every board pixel as the means of the palette's colours over it: the indices map to
    // colours before anything is averaged, at every size and in tiles. The expected picture
    // is the palette applied here to the indices the lossless codestream holds.
    const auto text = [](int w, int h) {
        const RgbImage marks = text_like(w, h);
        return index_picture(w, h, [&](int x, int y) { return marks.pixel(x, y)[0] ? 10 : 200; });
    };
    const auto stripes = [](int w, int h) {  // the highest frequency, across and down
        return index_picture(w, h, [](int x, int y) { return (x + y) % 2 ? 200 : 10; });
    };
    const auto ramp = [](int w, int h) {
        return index_picture(w, h, [w](int x, int y) { return (x * 255 / w + y / 7) % 256; });
    };
    struct Case {
        const char* name;
        RgbImage indices;
        int bits;                    // of the palette's values
        std::array<int, 3> columns;  // the palette column of red, green and blue
        int tile_size;
    };
    const std::vector<Case> cases = {
        {"text 1601 x 479", text(1601, 479), 8, {0, 1, 2}, 0},
        {"stripes 1601 x 479", stripes(1601, 479), 8, {0, 1, 2}, 0},
        {"ramp 1601 x 479, columns in another order", ramp(1601, 479), 8, {2, 0, 1}, 0},
        {"text 3202 x 958 in tiles, 16-bit colours", text(3202, 958), 16, {0, 1, 2}, 512},
        {"stripes 97 x 29", stripes(97, 29), 8, {1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t scale = c.bits == 16 ? 257 : 1;  // 16-bit v·257 is 8-bit v
        const auto palette = scrambled_palette(256, scale);
        const std::vector<uint8_t> file = jp2::file_around(
            index_codestream(c.indices, c.tile_size), c.indices.width, c.indices.height, 1,
            jp2::kSrgb,
            {jp2::palette_box(palette, c.bits),
             jp2::mapping_box({{0, c.columns[0]}, {0, c.columns[1]}, {0, c.columns[2]}})});
        RgbImage expected(c.indices.width, c.indices.height);
        for (size_t i = 0; i < expected.rgb.size(); ++i) {
            const auto& entry = palette[c.indices.rgb[i / 3 * 3]];
            expected.rgb[i] = static_cast<uint8_t>(entry[c.columns[i % 3]] / scale);
        }
        for (bool reduced : {false, true}) {
            const std::optional<RgbImage> decoded = decode_picture(file, reduced);
            ASSERT_TRUE(decoded) << reduced;
            EXPECT_TRUE(decoded->rgb == expected.rgb) << "reduced " << reduced;
        }
        expect_as_full_decode(file, full_decode_of(expected));
    }
}

TEST(Exactness, Jpeg2000ChannelDefinitionsAsTheFullDecode) {
    // The colours where the channel definitions put them, opacities left out, with and
    // without a palette.
    const RgbImage photo = noisy_checker(1601, 479);
    const std::vector<uint8_t> rgb = j2k_of(photo, test_support::Jpeg2000Container::Codestream);
    const RgbImage indices =
        index_picture(1601, 479, [](int x, int y) { return (x / 3 + y / 5) % 2 ? 200 : 10; });
    const auto palette = scrambled_palette(256, 1);
    using jp2::kColour, jp2::kOpacity, jp2::kNoType;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::function<uint8_t(size_t pixel, int channel)> expected;
    };
    const std::vector<Case> cases = {
        {"blue, green, red",
         jp2::file_around(
             rgb, 1601, 479, 3, jp2::kSrgb,
             {jp2::definition_box({{0, kColour, 3}, {1, kColour, 2}, {2, kColour, 1}})}),
         [&](size_t i, int ch) { return photo.rgb[i * 3 + 2 - ch]; }},
        {"an opacity first, then grey",
         jp2::file_around(
             rgb, 1601, 479, 3, jp2::kGrey,
             {jp2::definition_box({{0, kOpacity, 0}, {1, kColour, 1}, {2, kNoType, kNoType}})}),
         [&](size_t i, int) { return photo.rgb[i * 3 + 1]; }},
        {"a palette's columns defined in reverse",
         jp2::file_around(
             index_codestream(indices), 1601, 479, 1, jp2::kSrgb,
             {jp2::palette_box(palette, 8), jp2::mapping_box({{0, 0}, {0, 1}, {0, 2}}),
              jp2::definition_box({{0, kColour, 3}, {1, kColour, 2}, {2, kColour, 1}})}),
         [&](size_t i, int ch) {
             return static_cast<uint8_t>(palette[indices.rgb[i * 3]][static_cast<size_t>(2 - ch)]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RgbImage expected(1601, 479);
        for (size_t i = 0; i < expected.rgb.size(); ++i)
            expected.rgb[i] = c.expected(i / 3, static_cast<int>(i % 3));
        const std::optional<RgbImage> full = decode_picture(c.file, false);
        ASSERT_TRUE(full);
        EXPECT_TRUE(full->rgb == expected.rgb);
        expect_as_full_decode(c.file, full_decode_of(expected));
    }
}

TEST(Loading, Jpeg2000ColourBoxesThatCannotBeAppliedAreRefused) {
    // An index beyond the palette names no colour, so the file is refused rather than shown
    // with a colour made up for it; so are boxes that name what is not there.
    const RgbImage indices =
        index_picture(300, 200, [](int x, int y) { return (x / 10 + y / 10) % 2 ? 3 : 9; });
    const std::vector<uint8_t> codestream = index_codestream(indices);
    const auto four_colours = scrambled_palette(4, 1);
    const auto file = [&](uint32_t space, std::initializer_list<std::vector<uint8_t>> boxes) {
        return jp2::file_around(codestream, 300, 200, 1, space, boxes);
    };
    std::vector<uint8_t> cut_palette = jp2::palette_box(four_colours, 8);
    cut_palette.resize(cut_palette.size() - 2);
    cut_palette[3] = static_cast<uint8_t>(cut_palette.size());
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"index 9 of 4 colours",
         file(jp2::kSrgb,
              {jp2::palette_box(four_colours, 8), jp2::mapping_box({{0, 0}, {0, 1}, {0, 2}})}),
         "palette index 9 outside the palette's 4 colours"},
        {"a palette cut short",
         file(jp2::kSrgb, {cut_palette, jp2::mapping_box({{0, 0}, {0, 1}, {0, 2}})}),
         "damaged palette box"},
        {"a mapping to a second component",
         file(jp2::kSrgb, {jp2::palette_box(scrambled_palette(256, 1), 8),
                           jp2::mapping_box({{0, 0}, {1, 1}, {0, 2}})}),
         "the component mapping names a component or palette column that is not there"},
        {"a mapping to a fourth column",
         file(jp2::kSrgb, {jp2::palette_box(scrambled_palette(256, 1), 8),
                           jp2::mapping_box({{0, 0}, {0, 1}, {0, 3}})}),
         "the component mapping names a component or palette column that is not there"},
        {"definitions of an opacity alone",
         file(jp2::kGrey, {jp2::definition_box({{0, jp2::kOpacity, 0}})}),
         "the channel definitions name no colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(load_picture(FileKind::Jpeg, c.file, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(decode_picture(c.file, true, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(Loading, JpegScanFloodIsRefused) {
    // A progressive file with its first AC scan repeated: 120 scans in all, past the limit of
    // 100 (the decoder only warns about each repeat).
    const std::vector<uint8_t> good =
        jpeg_of(photo_like(300, 200), 90, test_support::JpegLayout{2, 2, true});
    auto marker_at = [&good](size_t i, uint8_t code) {
        return good[i] == 0xFF && good[i + 1] == code;
    };
    size_t from = 0, to = 0;
    for (size_t i = 0; i + 1 < good.size() && !to; ++i) {
        if (!from && marker_at(i, 0xDA)) {
            const size_t ns = good[i + 4], spectral = i + 5 + 2 * ns;
            if (good[spectral] > 0 && good[spectral + 2] >> 4 == 0) from = i;
        } else if (from && i > from &&
                   (marker_at(i, 0xDA) || marker_at(i, 0xC4) || marker_at(i, 0xD9))) {
            to = i;
        }
    }
    ASSERT_GT(to, from);
    std::vector<uint8_t> flood(good.begin(), good.begin() + static_cast<long>(to));
    for (int i = 0; i < 110; ++i)
        flood.insert(flood.end(), good.begin() + static_cast<long>(from),
                     good.begin() + static_cast<long>(to));
    flood.insert(flood.end(), good.begin() + static_cast<long>(to), good.end());
    std::string error;
    EXPECT_TRUE(load_picture(FileKind::Jpeg, good, &error)) << error;
    EXPECT_FALSE(load_picture(FileKind::Jpeg, flood, &error));
    EXPECT_EQ(error, "more than 100 scans");
}

TEST(Loading, SmallPicturesAreDecodedWhole) {
    const std::vector<uint8_t> file = jpeg_of(photo_like(400, 120));
    const std::optional<RgbImage> reduced = decode_picture(file, true);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->width, 400);
    EXPECT_EQ(reduced->height, 120);
}

TEST(Loading, BrokenFilesFailWithoutHarm) {
    using test_support::Jpeg2000Container;
    const RgbImage img = photo_like(300, 200);
    const std::vector<uint8_t> png = png_of(img);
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
    // A codestream cut into 2 × 2 tiles: 15000 of them, which keeps the library busy for
    // long before it would say anything.
    std::vector<uint8_t> tiny_tiles = j2k;
    for (int at : {24, 28})  // XTsiz and YTsiz
        for (int i = 0; i < 4; ++i) tiny_tiles[at + i] = (2u >> (24 - 8 * i)) & 0xFF;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"J2K of 2 x 2 tiles", tiny_tiles},
        {"J2K over 100 megapixels", huge_j2k},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"BMP cut in half", cut(bmp, bmp.size() / 2)},
        {"JPEG cut in half", cut(jpeg, jpeg.size() / 2)},
        {"JPEG cut in its header", cut(jpeg, 100)},
        {"JPEG scrambled after the header", scrambled(jpeg, 700)},
        {"JPEG over 100 megapixels", huge_jpeg},
        {"PNG cut in half", cut(png, png.size() / 2)},
        {"PNG cut in its header", cut(png, 20)},
        {"PNG scrambled after the header", scrambled(png, 40)},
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
    EXPECT_FALSE(load_picture(FileKind::Jpeg, tiny_tiles, &error));
    EXPECT_EQ(error, "too many tiles");
}

}  // namespace
}  // namespace pixlane
