// Writes JPEG files of every layout the decoders read, with what this build's decoder makes of
// them, for the Windows build's tests to decode the same files through its own codecs and
// compare: per file NAME.jpg, NAME.rgb (the full decode, red, green, blue, rows from the top)
// and a line in reference.txt: NAME WIDTH HEIGHT CELLS_X CELLS_Y and the cells' exact means,
// red, green, blue per cell, row after row.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/regular_file.h"
#include "platform/picture_codecs/picture_codecs.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: picture_codecs_reference FOLDER\n", stderr);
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
        char line[64];
        std::snprintf(line, sizeof line, "%s %d %d %d %d", f.name, decoded->width, decoded->height,
                      kCellsX, kCellsY);
        reference += line;
        for (float v : means->rgb) {
            std::snprintf(line, sizeof line, " %.9g", v);
            reference += line;
        }
        reference += '\n';
    }
    if (!write(folder / "reference.txt", {reference.begin(), reference.end()})) {
        std::fprintf(stderr, "picture_codecs_reference: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
