// Writes real small pictures as starting points for the picture fuzz targets, one folder
// per target, each file in the targets' input form (fuzz_input.h: a first byte 0, then the
// file without the signature the target puts in front; the JPEG 2000 target's second byte
// picks the codestream or JP2 form). `./test` runs it before fuzzing: fuzzers that start from
// real files reach the decoders' deeper paths within their short runs.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_files.h"
#include "platform/os/regular_file.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "platform/picture_codecs/png_file.h"
#include "tests/apps/pixlane/jp2_files.h"
#include "tests/support/picture_layouts.h"

namespace {

platform::DecodedPicture small_picture(int w, int h) {
    platform::DecodedPicture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = &p.rgb[(static_cast<size_t>(y) * w + x) * 3];
            px[0] = static_cast<uint8_t>(x * 255 / w);
            px[1] = static_cast<uint8_t>((x + y) % 7 < 3 ? 30 : 220);
            px[2] = static_cast<uint8_t>(y * 255 / h);
        }
    return p;
}

bool write_seed(const std::filesystem::path& folder, const std::string& name,
                const std::vector<uint8_t>& file, size_t signature, int form = -1) {
    if (file.size() <= signature) return false;
    std::vector<uint8_t> seed{0};
    if (form >= 0) seed.push_back(static_cast<uint8_t>(form));
    seed.insert(seed.end(), file.begin() + static_cast<long>(signature), file.end());
    std::filesystem::create_directories(folder);
    return pixlane::write_whole_file((folder / name).string(), seed);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pixlane_fuzz_seeds FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const platform::DecodedPicture picture = small_picture(24, 16);
    bool ok = true;

    const auto jpeg = root / "fuzz_pixlane_jpeg";
    using test_support::JpegLayout;
    ok &= write_seed(jpeg, "baseline-420", platform::encode_jpeg(picture, 75), 3);
    ok &= write_seed(jpeg, "baseline-422", test_support::encode_jpeg(picture, 90, {2, 1}), 3);
    ok &= write_seed(jpeg, "progressive-444", test_support::encode_jpeg(picture, 80, {1, 1, true}),
                     3);
    ok &= write_seed(jpeg, "grey", test_support::encode_jpeg(picture, 60, {1, 1, false, true}), 3);
    ok &= write_seed(jpeg, "odd-size", platform::encode_jpeg(small_picture(17, 9), 85), 3);
    // The decoder's other ways through a file: a progressive one with all its scans, restart
    // markers inside the scan, a scan per component, and CMYK.
    const platform::DecodedPicture wider = small_picture(40, 24);
    ok &=
        write_seed(jpeg, "progressive-420", test_support::encode_jpeg(wider, 85, {2, 2, true}), 3);
    ok &= write_seed(jpeg, "restarts-422",
                     test_support::encode_jpeg(wider, 80, {2, 1, false, false, 2}), 3);
    ok &= write_seed(jpeg, "scan-per-component",
                     test_support::encode_jpeg(wider, 80, {2, 2, false, false, 0, true}), 3);
    ok &= write_seed(jpeg, "cmyk",
                     test_support::encode_jpeg(wider, 80, {1, 1, false, false, 0, false, true}), 3);

    const auto j2k = root / "fuzz_pixlane_jpeg2000";
    using test_support::Jpeg2000Container;
    using test_support::Jpeg2000Layout;
    const auto codestream = [&](float ratio, const Jpeg2000Layout& layout) {
        return test_support::encode_jpeg2000(picture, Jpeg2000Container::Codestream, ratio, layout);
    };
    const auto jp2 = [&](float ratio, const Jpeg2000Layout& layout) {
        return test_support::encode_jpeg2000(picture, Jpeg2000Container::Jp2, ratio, layout);
    };
    ok &= write_seed(j2k, "codestream-lossless", codestream(0, {}), 4, 0);
    ok &= write_seed(j2k, "codestream-lossy", codestream(8, {}), 4, 0);
    ok &= write_seed(j2k, "codestream-ycc-422", codestream(0, {true, 1, 1, 2, 1}), 4, 0);
    ok &= write_seed(j2k, "codestream-spaced-3x2", codestream(0, {false, 3, 2, 3, 2}), 4, 0);
    ok &= write_seed(j2k, "jp2-lossless", jp2(0, {}), 12, 1);
    ok &= write_seed(j2k, "jp2-ycc-420", jp2(6, {true, 1, 1, 2, 2}), 12, 1);
    // A palette of colours indexed by one component, mapped by the mapping box, its columns
    // placed by channel definitions.
    test_support::Jpeg2000Layout grey;
    grey.grey = true;
    std::vector<std::vector<uint32_t>> palette;
    for (uint32_t i = 0; i < 256; ++i) palette.push_back({i, (i * 57) % 256, 255 - i});
    ok &= write_seed(j2k, "jp2-palette",
                     pixlane::jp2::file_around(
                         codestream(0, grey), picture.width, picture.height, 1, pixlane::jp2::kSrgb,
                         {pixlane::jp2::palette_box(palette, 8),
                          pixlane::jp2::mapping_box({{0, 0}, {0, 1}, {0, 2}}),
                          pixlane::jp2::definition_box({{0, pixlane::jp2::kColour, 3},
                                                        {1, pixlane::jp2::kColour, 2},
                                                        {2, pixlane::jp2::kColour, 1}})}),
                     12, 1);

    const auto bmp = root / "fuzz_pixlane_bmp";
    pixlane::RgbImage image(picture.width, picture.height);
    image.rgb = picture.rgb;
    ok &= write_seed(bmp, "24-bit", pixlane::write_bmp(image), 2);

    // PNG: the service's own kinds (RGBA with partial alpha, grey and alpha, with an sRGB chunk,
    // an odd size), and the family's icons as drawn (files of the tree).
    const auto png = root / "fuzz_pixlane_png";
    constexpr size_t kPngSignature = 8;
    const auto rgba_of = [](const platform::DecodedPicture& p) {
        platform::RgbaPicture out{p.width, p.height, {}};
        for (size_t i = 0; i < p.rgb.size() / 3; ++i) {
            out.rgba.insert(out.rgba.end(), p.rgb.begin() + i * 3, p.rgb.begin() + i * 3 + 3);
            out.rgba.push_back(static_cast<uint8_t>(i * 29));
        }
        return out;
    };
    const platform::RgbaPicture with_alpha = rgba_of(picture);
    ok &= write_seed(png, "rgba", platform::encode_png_rgba(with_alpha), kPngSignature);
    ok &= write_seed(png, "grey-alpha-srgb", platform::encode_png_rgba(with_alpha, {true, true}),
                     kPngSignature);
    ok &= write_seed(png, "odd-size", platform::encode_png_rgba(rgba_of(small_picture(17, 9))),
                     kPngSignature);
    for (const char* icon : {"16x16", "32x32", "48x48"}) {
        const std::string path =
            std::string(VANTREL_ASSETS_DIR) + "/icons/" + icon + "/pixlane.png";
        const platform::FileContents file = platform::read_regular_file(path, 1 << 20);
        ok &= file && write_seed(png, std::string("icon-") + icon, file.bytes, kPngSignature);
    }

    if (!ok) {
        std::fprintf(stderr, "pixlane_fuzz_seeds: cannot write the seeds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
