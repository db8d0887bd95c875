// Writes JPEG and PNG files of every layout the decoders read, with what this build's decoders
// make of them, for the Windows build's tests to decode the same files through their own codecs
// and compare: per JPEG NAME.jpg and NAME.rgb (the full decode, red, green, blue, rows from the
// top); per PNG NAME.png, NAME.rgba (decode_png_rgba) and NAME.rgb (decode_png_over_white);
// and for each a line in reference.txt: NAME WIDTH HEIGHT CELLS_X CELLS_Y and the cells' exact
// means, red, green, blue per cell, row after row. With --read-back it reads what the Windows
// build wrote instead (read_back below).
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/regular_file.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "platform/picture_codecs/png_file.h"
#include "tests/support/picture_layouts.h"

namespace {

// The picture editor's cells, about ten pixels square here: the grid the means are compared on.
constexpr int kCellsX = 96;
constexpr int kCellsY = 28;
// Not a whole number of blocks either way, so the partial blocks at the edges count too.
constexpr int kWidth = 965;
constexpr int kHeight = 283;
constexpr int kQuality = 90;

// Smooth ramps with hard stripes across them: the edges are where upsampling and the IDCT
// differ most.
platform::DecodedPicture test_picture() {
    platform::DecodedPicture p{kWidth, kHeight,
                               std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 3)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* px = &p.rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
            px[0] = static_cast<uint8_t>(x * 255 / kWidth);
            px[1] = static_cast<uint8_t>((x + y) % 9 < 4 ? 40 : 210);
            px[2] = static_cast<uint8_t>(y * 255 / kHeight);
        }
    return p;
}

struct Fixture {
    const char* name;
    test_support::JpegLayout layout;
    bool plain;  // written by platform::encode_jpeg, the family's own writer
};

const Fixture kFixtures[] = {
    {"plain", {}, true},
    {"sampling-422", {2, 1}, false},
    {"sampling-444", {1, 1}, false},
    {"sampling-440", {1, 2}, false},
    {"progressive-420", {2, 2, true}, false},
    {"progressive-444", {1, 1, true}, false},
    {"restarts-422", {2, 1, false, false, 2}, false},
    {"scan-per-component", {2, 2, false, false, 0, true}, false},
    {"grey", {1, 1, false, true}, false},
    {"cmyk", {1, 1, false, false, 0, false, true}, false},
};

bool write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return platform::replace_regular_file(path.string(), bytes);
}

// A PNG of every colour type and depth, with and without tRNS, interlaced or not, of
// scrambled samples over the whole range.
struct PngKind {
    const char* name;
    int colour_type;
    int depth;
    bool trns = false;
    bool interlaced = false;
};

const PngKind kPngKinds[] = {
    {"grey-1", PNG_COLOR_TYPE_GRAY, 1},
    {"grey-2", PNG_COLOR_TYPE_GRAY, 2},
    {"grey-4", PNG_COLOR_TYPE_GRAY, 4},
    {"grey-8", PNG_COLOR_TYPE_GRAY, 8},
    {"grey-16", PNG_COLOR_TYPE_GRAY, 16},
    {"grey-8-trns", PNG_COLOR_TYPE_GRAY, 8, true},
    {"grey-16-trns", PNG_COLOR_TYPE_GRAY, 16, true},
    {"grey-alpha-8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"grey-alpha-16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
    {"rgb-8", PNG_COLOR_TYPE_RGB, 8},
    {"rgb-16", PNG_COLOR_TYPE_RGB, 16},
    {"rgb-8-trns", PNG_COLOR_TYPE_RGB, 8, true},
    {"rgba-8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {"rgba-16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
    {"palette-4", PNG_COLOR_TYPE_PALETTE, 4},
    {"palette-8-trns", PNG_COLOR_TYPE_PALETTE, 8, true},
    {"rgba-8-interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true},
    {"grey-16-interlaced", PNG_COLOR_TYPE_GRAY, 16, false, true},
};
constexpr int kPngWidth = 197;
constexpr int kPngHeight = 61;
constexpr int kPaletteSize = 5;
const png_color kPalette[kPaletteSize] = {
    {255, 255, 255}, {0, 0, 0}, {200, 40, 90}, {130, 127, 126}, {10, 250, 128}};
const png_byte kPaletteAlpha[kPaletteSize] = {255, 0, 77, 200, 128};

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Empty when libpng fails.
std::vector<uint8_t> encode_png(const PngKind& k) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    std::vector<png_byte> bytes;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, kPngWidth, kPngHeight, k.depth, k.colour_type,
                 k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    uint32_t state = static_cast<uint32_t>(k.depth * 7 + k.colour_type);
    const auto next = [&state](uint32_t top) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % (top + 1);
    };
    const uint32_t top =
        k.colour_type == PNG_COLOR_TYPE_PALETTE ? kPaletteSize - 1 : (1u << k.depth) - 1;
    png_color_16 see_through{};
    if (k.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, kPalette, kPaletteSize);
        if (k.trns) png_set_tRNS(png, info, kPaletteAlpha, kPaletteSize, nullptr);
    } else if (k.trns) {
        see_through.gray = see_through.red = see_through.green = see_through.blue =
            static_cast<png_uint_16>(next(top));
        png_set_tRNS(png, info, nullptr, 0, &see_through);
    }
    png_write_info(png, info);
    const int samples_per_pixel = png_get_channels(png, info);
    const size_t row_bytes = png_get_rowbytes(png, info);
    bytes.assign(row_bytes * kPngHeight, 0);
    for (int y = 0; y < kPngHeight; ++y) {
        png_byte* row = &bytes[row_bytes * y];
        size_t bit = 0;
        for (int x = 0; x < kPngWidth; ++x)
            for (int c = 0; c < samples_per_pixel; ++c, bit += k.depth) {
                // Every seventh pixel takes the see-through value where there is one.
                const uint32_t v = k.trns && k.colour_type != PNG_COLOR_TYPE_PALETTE && x % 7 == 0
                                       ? see_through.gray
                                       : next(top);
                if (k.depth == 16) {
                    row[bit / 8] = static_cast<png_byte>(v >> 8);
                    row[bit / 8 + 1] = static_cast<png_byte>(v);
                } else {
                    row[bit / 8] |= static_cast<png_byte>(v << (8 - k.depth - bit % 8));
                }
            }
    }
    std::vector<png_bytep> rows(kPngHeight);
    for (int y = 0; y < kPngHeight; ++y) rows[y] = &bytes[row_bytes * y];
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string reference_line(const char* name, int width, int height,
                           const platform::AreaMeans& means) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %d %d %d %d", name, width, height, kCellsX, kCellsY);
    std::string out = line;
    for (float v : means.rgb) {
        std::snprintf(line, sizeof line, " %.9g", v);
        out += line;
    }
    return out + '\n';
}

}  // namespace

// The other way round: the JPEG that the Windows build wrote (written-by-wic.jpg, of the
// picture in written-by-wic.source.rgb, WIDTH HEIGHT in written-by-wic.size) read by this
// build's decoder. 0 when it reads as the picture, within what the quality allows.
int read_back(const std::filesystem::path& folder) {
    // As the Windows encoder's own read-back allows: under Wine its tables are libjpeg's
    // defaults whatever the quality asked.
    constexpr int kMost = 16;
    constexpr double kMean = 2.5;
    const auto jpeg =
        platform::read_regular_file((folder / "written-by-wic.jpg").string(), 1 << 24);
    const auto source =
        platform::read_regular_file((folder / "written-by-wic.source.rgb").string(), 1 << 24);
    const auto size = platform::read_regular_file((folder / "written-by-wic.size").string(), 64);
    int width = 0, height = 0;
    if (!jpeg || !source || !size ||
        std::sscanf(std::string(size.bytes.begin(), size.bytes.end()).c_str(), "%d %d", &width,
                    &height) != 2) {
        std::fputs("picture_codecs_reference: the Windows build's JPEG is not there\n", stderr);
        return 1;
    }
    std::string error;
    const auto decoded = platform::decode_jpeg(jpeg.bytes, {}, &error);
    if (!decoded) {
        std::fprintf(stderr, "picture_codecs_reference: written-by-wic.jpg: %s\n", error.c_str());
        return 1;
    }
    if (decoded->width != width || decoded->height != height ||
        decoded->rgb.size() != source.bytes.size()) {
        std::fprintf(stderr,
                     "picture_codecs_reference: written-by-wic.jpg is %d x %d, not %d x %d\n",
                     decoded->width, decoded->height, width, height);
        return 1;
    }
    int most = 0;
    double sum = 0;
    for (size_t i = 0; i < source.bytes.size(); ++i) {
        const int step = std::abs(int{decoded->rgb[i]} - int{source.bytes[i]});
        most = std::max(most, step);
        sum += step;
    }
    const double mean = sum / static_cast<double>(source.bytes.size());
    std::printf("written-by-wic.jpg read by libjpeg: most %d, mean %.4f\n", most, mean);
    return most <= kMost && mean <= kMean ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--read-back") return read_back(argv[2]);
    if (argc != 2) {
        std::fputs("usage: picture_codecs_reference FOLDER | --read-back FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const platform::DecodedPicture picture = test_picture();
    std::string reference;
    for (const Fixture& f : kFixtures) {
        const std::vector<uint8_t> jpeg =
            f.plain ? platform::encode_jpeg(picture, kQuality)
                    : test_support::encode_jpeg(picture, kQuality, f.layout);
        std::string error;
        const auto decoded = platform::decode_jpeg(jpeg, {}, &error);
        const auto means = platform::jpeg_area_means(jpeg, kCellsX, kCellsY, UINT64_MAX, &error);
        if (jpeg.empty() || !decoded || !means) {
            std::fprintf(stderr, "picture_codecs_reference: %s: %s\n", f.name, error.c_str());
            return 1;
        }
        if (!write(folder / (std::string(f.name) + ".jpg"), jpeg) ||
            !write(folder / (std::string(f.name) + ".rgb"), decoded->rgb)) {
            std::fprintf(stderr, "picture_codecs_reference: cannot write into %s\n", argv[1]);
            return 1;
        }
        reference += reference_line(f.name, decoded->width, decoded->height, *means);
    }
    for (const PngKind& k : kPngKinds) {
        const std::vector<uint8_t> png = encode_png(k);
        std::string error;
        const auto rgba = platform::decode_png_rgba(png, &error);
        const auto over_white = platform::decode_png_over_white(png, UINT64_MAX, &error);
        const auto means = platform::png_area_means(png, kCellsX, kCellsY, UINT64_MAX, &error);
        if (png.empty() || !rgba || !over_white || !means) {
            std::fprintf(stderr, "picture_codecs_reference: %s: %s\n", k.name, error.c_str());
            return 1;
        }
        const std::string base = k.name;
        if (!write(folder / (base + ".png"), png) ||
            !write(folder / (base + ".rgba"), rgba->rgba) ||
            !write(folder / (base + ".rgb"), over_white->rgb)) {
            std::fprintf(stderr, "picture_codecs_reference: cannot write into %s\n", argv[1]);
            return 1;
        }
        reference += reference_line(k.name, rgba->width, rgba->height, *means);
    }
    if (!write(folder / "reference.txt", {reference.begin(), reference.end()})) {
        std::fprintf(stderr, "picture_codecs_reference: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
