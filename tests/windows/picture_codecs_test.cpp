// The picture codecs on Windows (the Windows Imaging Component) against the Linux build's
// libjpeg and libpng decodes of the same files (picture_codecs_reference, run by the fixture that
// comes before this test): every sampling layout, progressive and sequential, restart markers, grey
// and CMYK decode to the same size, within a level or so per pixel, and their exact cell
// means lie as close to the Linux means; damaged and foreign files are refused with a reason;
// JPEG 2000 is refused with its own text; what the encoder writes is a baseline three-component
// JPEG that reads back as the picture given. PNG of every kind decodes to exactly the same
// RGBA, the same picture over white and the same exact cell means as on Linux.
#include "platform/picture_codecs/picture_codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture_codecs/png_file.h"
#include "tests/windows/picture_fixtures.h"

namespace {

using windows_test::kFixtures;
using windows_test::read_bytes;
using windows_test::read_reference;
using windows_test::Reference;
// Passed wherever a call takes a pixel limit, so that no fixture is refused for its size; only the
// limit tests pass real counts.
constexpr uint64_t kNoLimit = UINT64_MAX;

// Truncates any earlier file. A failed ASSERT here returns only from this helper, so the calling
// test runs on after a failed write.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Both members are measured over bytes, so in RGB data each channel of each pixel counts as one
// sample.
struct Difference {
    int most = 0;     // the largest difference of one sample
    double mean = 0;  // the mean absolute difference over all samples
};

// Walks a's length only and indexes b at the same positions, so callers must first make sure b is
// as long as a. Example: a {10, 200} against b {12, 190} gives steps 2 and 10, so most 10 and mean
// 6.
Difference difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int step = std::abs(int{a[i]} - int{b[i]});
        d.most = std::max(d.most, step);
        sum += step;
    }
    // Two empty vectors give a mean of 0 rather than a division by zero.
    d.mean = a.empty() ? 0 : sum / static_cast<double>(a.size());
    return d;
}

using windows_test::JpegLayout;
using windows_test::kJpegFixtures;

// Each parameter is one JPEG fixture: its name and the three tolerances of its chroma layout from
// picture_fixtures.h.
class WicJpeg : public ::testing::TestWithParam<JpegLayout> {};

// Reads the Linux reference for the fixture, decodes the .jpg here and compares it with the Linux
// .rgb by pixel. Then it computes the cell means on the reference's own cell grid and compares
// them with the recorded means.
TEST_P(WicJpeg, DecodesAsLibjpegDoesWithinTheMeasuredDifferences) {
    const JpegLayout& tolerance = GetParam();
    const std::map<std::string, Reference> references = read_reference();
    const auto found = references.find(tolerance.name);
    ASSERT_NE(found, references.end())
        << "no reference for " << tolerance.name << " in " << kFixtures;
    const Reference& ref = found->second;
    const std::string base = kFixtures + "/" + tolerance.name;
    const std::vector<uint8_t> jpeg = read_bytes(base + ".jpg");
    const std::vector<uint8_t> linux_rgb = read_bytes(base + ".rgb");

    std::string error;
    const auto decoded = platform::decode_jpeg(jpeg, {}, &error);
    ASSERT_TRUE(decoded) << error;
    ASSERT_EQ(decoded->width, ref.width);
    ASSERT_EQ(decoded->height, ref.height);
    // Must hold before difference(), which reads linux_rgb at each index of decoded->rgb.
    ASSERT_EQ(decoded->rgb.size(), linux_rgb.size());
    const Difference pixels = difference(decoded->rgb, linux_rgb);
    EXPECT_LE(pixels.most, tolerance.pixel_most);
    EXPECT_LE(pixels.mean, tolerance.pixel_mean);

    // The cell grid is taken from reference.txt, so a change to the Linux grid flows through
    // without any edit here. Every below and above entry has to come out exactly zero for these
    // fixtures.
    const auto means = platform::jpeg_area_means(jpeg, ref.cells_x, ref.cells_y, kNoLimit, &error);
    ASSERT_TRUE(means) << error;
    ASSERT_EQ(means->width, ref.cells_x);
    ASSERT_EQ(means->height, ref.cells_y);
    ASSERT_EQ(means->rgb.size(), ref.means.size());
    // Largest absolute gap over every channel of every cell. With kQuarterChroma, for example, 5.0
    // is allowed.
    float most_mean = 0;
    for (size_t i = 0; i < ref.means.size(); ++i) {
        most_mean = std::max(most_mean, std::abs(means->rgb[i] - ref.means[i]));
        EXPECT_EQ(means->below[i], 0.0f);
        EXPECT_EQ(means->above[i], 0.0f);
    }
    EXPECT_LE(most_mean, tolerance.cell_most);
    // Logs the measured values next to the fixture name, the figures the tolerances in
    // picture_fixtures.h are judged against.
    std::printf("%-20s pixels: most %d, mean %.4f; cell means: most %.4f\n", tolerance.name,
                pixels.most, pixels.mean, most_mean);
}

// gtest allows only letters, digits and underscores in parameter names, so "sampling-422" becomes
// "sampling_422".
INSTANTIATE_TEST_SUITE_P(Layouts, WicJpeg, ::testing::ValuesIn(kJpegFixtures),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

std::vector<uint8_t> fixture(const char* name) {
    return read_bytes(kFixtures + "/" + name + ".jpg");
}

TEST(WicJpegFaults, DamagedAndForeignFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = fixture("plain");
    ASSERT_GT(good.size(), 1000u);
    // cut(n) keeps the first n bytes; the size check above keeps both 200 and half the file within
    // range.
    const auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    // The eight bytes of the PNG signature followed by the length field of the first chunk: a
    // foreign file that is still long enough to be probed.
    const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"a PNG's first bytes", png},
        {"the start of image alone", {0xFF, 0xD8}},
        {"cut inside the headers", cut(200)},
        {"cut halfway through the scan", cut(good.size() / 2)},
    };
    // Every case must fail both the full decode and the area means, and each call must leave a
    // non-empty reason.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(platform::decode_jpeg(c.file, {}, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // Cleared so that the second check sees only jpeg_area_means' message, not the one left by
        // decode_jpeg.
        error.clear();
        EXPECT_FALSE(platform::jpeg_area_means(c.file, 4, 4, kNoLimit, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Only the PNG start is checked for its exact text; the other cases need just some reason.
    std::string error;
    platform::decode_jpeg(png, {}, &error);
    EXPECT_EQ(error, "not a JPEG file");
}

// The pixel count is formed in 64 bits from the reference size. One below it is refused by both
// calls, and exactly that count is accepted, so the limit is inclusive: a 100 x 50 picture gives
// 5000, so 4999 is refused and 5000 accepted.
TEST(WicJpegFaults, PicturesOverTheLimitAreRefusedBeforeDecoding) {
    const std::vector<uint8_t> file = fixture("plain");
    const std::map<std::string, Reference> references = read_reference();
    const Reference& ref = references.at("plain");
    const uint64_t pixels = uint64_t(ref.width) * ref.height;
    platform::DecodeRequest request;
    request.max_pixels = pixels - 1;
    std::string error;
    EXPECT_FALSE(platform::decode_jpeg(file, request, &error));
    EXPECT_EQ(error, "picture too large");
    error.clear();
    EXPECT_FALSE(platform::jpeg_area_means(file, 4, 4, pixels - 1, &error));
    EXPECT_EQ(error, "picture too large");
    request.max_pixels = pixels;
    EXPECT_TRUE(platform::decode_jpeg(file, request));
    EXPECT_TRUE(platform::jpeg_area_means(file, 4, 4, pixels));
}

TEST(WicJpeg2000, EveryFileIsRefusedWithItsOwnText) {
    // A JP2 file's signature box and a codestream's first marker: refused all the same.
    const std::vector<uint8_t> files[] = {
        {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A},
        {0xFF, 0x4F, 0xFF, 0x51},
    };
    for (const auto& file : files) {
        std::string error;
        EXPECT_FALSE(platform::decode_jpeg2000(file, {}, &error));
        EXPECT_EQ(error, "this build reads no JPEG 2000");
        error.clear();
        EXPECT_FALSE(platform::jpeg2000_area_means(file, 96, 28, 0, kNoLimit, &error));
        EXPECT_EQ(error, "this build reads no JPEG 2000");
    }
}

// The frame header's marker, precision, size and each component's sampling factors.
struct FrameHeader {
    int marker = 0;
    int precision = 0, width = 0, height = 0;
    std::vector<int> sampling;  // 0xHV per component
};

// Steps through marker segments from offset 2. Each segment is 0xFF, a marker byte and a
// big-endian length that counts its own two bytes, so the next segment starts at at + 2 + length.
// It stops at the first start-of-frame marker and skips 0xC4, 0xC8 and 0xCC, which share that
// range. If no frame is reached, or a segment boundary does not hold 0xFF, it returns the all-zero
// header.
FrameHeader frame_header(const std::vector<uint8_t>& jpeg) {
    FrameHeader h;
    size_t at = 2;  // after the start of image
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int marker = jpeg[at + 1];
        // Example: length bytes 0x00 0x11 give 17, so the next segment starts 19 bytes on.
        const size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC && at + 2 + length <= jpeg.size()) {
            const uint8_t* f = &jpeg[at + 4];
            h.marker = marker;
            // The frame body is precision, then height and width of two bytes each, then the
            // component count and three bytes per component: id, sampling byte, table.
            h.precision = f[0];
            h.height = f[1] << 8 | f[2];
            h.width = f[3] << 8 | f[4];
            for (int c = 0; c < f[5]; ++c) h.sampling.push_back(f[6 + 3 * c + 1]);
            return h;
        }
        at += 2 + length;
    }
    return h;
}

TEST(WicJpegEncoder, WritesBaselineThreeComponentsThatReadBackAsThePicture) {
    constexpr int kBaseline = 0xC0;
    // Wine's encoder keeps libjpeg's default tables whatever the quality asked (measured: 10
    // and 1.65 on these smooth ramps); the system's own at its highest quality lies closer.
    constexpr int kReadBackMost = 16;
    // Only the 161 x 97 picture is written out for the Linux side.
    constexpr int kReadByLinux = 161;
    constexpr double kReadBackMean = 2.5;
    // Odd sizes: the encoder pads the last blocks itself.
    const int sizes[][2] = {{96, 28}, {161, 97}, {1, 1}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        // A smooth gradient: red rises with x, green falls from 200 with y, blue rises with x + y.
        // At x = 48 of width 96, red is 48 * 255 / 96 = 127.
        platform::DecodedPicture picture{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* px = &picture.rgb[(size_t(y) * w + x) * 3];
                px[0] = uint8_t(x * 255 / w);
                px[1] = uint8_t(200 - y * 150 / h);
                px[2] = uint8_t((x + y) * 255 / (w + h));
            }
        const std::vector<uint8_t> jpeg = platform::encode_jpeg(picture, 100);
        ASSERT_FALSE(jpeg.empty()) << w << " x " << h;
        if (w == kReadByLinux) {
            // For the Linux build's decoder to read back (the test after this one).
            write_bytes(kFixtures + "/written-by-wic.jpg", jpeg);
            write_bytes(kFixtures + "/written-by-wic.source.rgb", picture.rgb);
            const std::string size = std::to_string(w) + " " + std::to_string(h);
            // The size goes into its own text file as "161 97", since the raw .rgb file carries no
            // dimensions.
            write_bytes(kFixtures + "/written-by-wic.size", {size.begin(), size.end()});
        }
        const FrameHeader header = frame_header(jpeg);
        // The encoder must write a baseline frame (0xC0) of 8-bit samples with exactly three
        // components, whatever the picture.
        EXPECT_EQ(header.marker, kBaseline);
        EXPECT_EQ(header.precision, 8);
        EXPECT_EQ(header.width, w);
        EXPECT_EQ(header.height, h);
        ASSERT_EQ(header.sampling.size(), 3u);
        std::printf("%d x %d: %zu bytes, sampling %02X %02X %02X\n", w, h, jpeg.size(),
                    header.sampling[0], header.sampling[1], header.sampling[2]);
        std::string error;
        const auto back = platform::decode_jpeg(jpeg, {}, &error);
        ASSERT_TRUE(back) << error;
        ASSERT_EQ(back->width, w);
        ASSERT_EQ(back->height, h);
        const Difference d = difference(back->rgb, picture.rgb);
        EXPECT_LE(d.most, kReadBackMost) << w << " x " << h;
        EXPECT_LE(d.mean, kReadBackMean) << w << " x " << h;
        std::printf("  read back: most %d, mean %.4f\n", d.most, d.mean);
    }
    // What a picture that cannot be a JPEG gives: nothing.
    EXPECT_TRUE(platform::encode_jpeg({0, 0, {}}, 100).empty());
    EXPECT_TRUE(platform::encode_jpeg({2, 2, std::vector<uint8_t>(5)}, 100).empty());
}

// Float means written with nine digits and read back, against means that are themselves
// floats: any rounding of a pixel to 8 bits, or a dropped low byte, moves some by far more.
constexpr float kExactMean = 2e-4f;

class WicPng : public ::testing::TestWithParam<const char*> {};

// Here the RGBA and the over-white RGB must equal the Linux files byte for byte; only the float
// means get the kExactMean allowance.
TEST_P(WicPng, DecodesExactlyAsLibpngDoes) {
    const std::map<std::string, Reference> references = read_reference();
    const auto found = references.find(GetParam());
    ASSERT_NE(found, references.end()) << "no reference for " << GetParam();
    const Reference& ref = found->second;
    const std::string base = kFixtures + "/" + GetParam();
    const std::vector<uint8_t> png = read_bytes(base + ".png");
    ASSERT_TRUE(platform::is_png(png));

    std::string error;
    const auto rgba = platform::decode_png_rgba(png, &error);
    ASSERT_TRUE(rgba) << error;
    EXPECT_EQ(rgba->width, ref.width);
    EXPECT_EQ(rgba->height, ref.height);
    EXPECT_TRUE(rgba->rgba == read_bytes(base + ".rgba"));

    const auto over_white = platform::decode_png_over_white(png, kNoLimit, &error);
    ASSERT_TRUE(over_white) << error;
    EXPECT_EQ(over_white->width, ref.width);
    EXPECT_EQ(over_white->height, ref.height);
    EXPECT_TRUE(over_white->rgb == read_bytes(base + ".rgb"));

    const auto means = platform::png_area_means(png, ref.cells_x, ref.cells_y, kNoLimit, &error);
    ASSERT_TRUE(means) << error;
    ASSERT_EQ(means->rgb.size(), ref.means.size());
    float most = 0;
    for (size_t i = 0; i < ref.means.size(); ++i)
        most = std::max(most, std::abs(means->rgb[i] - ref.means[i]));
    EXPECT_LE(most, kExactMean);
}

// Covers bit depths 1 to 16, tRNS transparency, alpha channels, palettes and interlacing.
INSTANTIATE_TEST_SUITE_P(Kinds, WicPng,
                         ::testing::Values("grey-1", "grey-2", "grey-4", "grey-8", "grey-16",
                                           "grey-8-trns", "grey-16-trns", "grey-alpha-8",
                                           "grey-alpha-16", "rgb-8", "rgb-16", "rgb-8-trns",
                                           "rgba-8", "rgba-16", "palette-4", "palette-8-trns",
                                           "rgba-8-interlaced", "grey-16-interlaced"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The functions word their reasons differently. decode_png_rgba says "is no PNG file" and "is
// damaged", while png_area_means and decode_png_over_white say "not a PNG file" and "damaged PNG".
// The damaged texts are checked only as prefixes.
TEST(WicPngFaults, DamagedForeignAndOversizedFilesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> good = read_bytes(kFixtures + "/rgb-8.png");
    ASSERT_GT(good.size(), 1000u);
    const std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    std::string error;
    EXPECT_FALSE(platform::decode_png_rgba(fixture("plain"), &error));
    EXPECT_EQ(error, "is no PNG file");
    EXPECT_FALSE(platform::png_area_means(fixture("plain"), 4, 4, kNoLimit, &error));
    EXPECT_EQ(error, "not a PNG file");
    EXPECT_FALSE(platform::decode_png_rgba(cut, &error));
    EXPECT_EQ(error.rfind("is damaged", 0), 0u) << error;
    EXPECT_FALSE(platform::png_area_means(cut, 4, 4, kNoLimit, &error));
    EXPECT_EQ(error.rfind("damaged PNG", 0), 0u) << error;
    EXPECT_FALSE(platform::decode_png_over_white(cut, kNoLimit, &error));
    EXPECT_EQ(error.rfind("damaged PNG", 0), 0u) << error;
    // Formed in 64 bits. One below the count is refused, and the count itself is accepted.
    const uint64_t pixels = read_reference().at("rgb-8").width * uint64_t{61};
    EXPECT_FALSE(platform::png_area_means(good, 4, 4, pixels - 1, &error));
    EXPECT_EQ(error, "picture too large");
    EXPECT_TRUE(platform::png_area_means(good, 4, 4, pixels));
    // A path that cannot be opened gives its own reason, apart from damaged or foreign contents.
    EXPECT_FALSE(platform::read_png_rgba("no such folder/picture.png", &error));
    EXPECT_EQ(error, "cannot be opened");
    // read_png packs each pixel as 0xRRGGBB and drops alpha, so it is compared against the first
    // three bytes of each RGBA quad. Example: 0x12 0x34 0x56 0xFF must read 0x123456.
    const auto read = platform::read_png(kFixtures + "/rgba-16.png", &error);
    ASSERT_TRUE(read) << error;
    const std::vector<uint8_t> rgba = read_bytes(kFixtures + "/rgba-16.rgba");
    ASSERT_EQ(read->pixels.size() * 4, rgba.size());
    for (size_t i = 0; i < read->pixels.size(); ++i)
        ASSERT_EQ(read->pixels[i],
                  uint32_t{rgba[4 * i]} << 16 | uint32_t{rgba[4 * i + 1]} << 8 | rgba[4 * i + 2])
            << "pixel " << i;
}

}  // namespace
