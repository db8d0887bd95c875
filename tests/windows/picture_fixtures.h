// The picture codecs' fixtures, written by the Linux build's picture_codecs_reference into
// PICTURE_FIXTURES_DIR (relative to the programs' folder, where the tests run): the files, and
// the Linux decoders' exact 96 x 28 cell means of each in reference.txt.
//
// How far WIC's JPEG decode may lie from libjpeg's, per layout of the codecs' fixtures
// (picture_codecs_reference), as measured under Wine (whose WIC has the same IDCT and its own
// chroma upsampling) on the reference picture's chroma stripes, with some room: the largest
// difference of one sample, the mean one over all samples, and the largest difference of a
// cell's mean (cells of about ten pixels square). Full-resolution chroma decodes alike to a
// level; subsampled chroma is upsampled differently, most at sharp colour edges and where the
// colours clamp at 0 or 255.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace windows_test {

inline const std::string kFixtures = PICTURE_FIXTURES_DIR;

// A fixture's size, its cells and their means (red, green, blue per cell, rows from the top),
// as the Linux build's decoders give them.
struct Reference {
    int width = 0, height = 0, cells_x = 0, cells_y = 0;
    std::vector<float> means;
};

// A path of any letters: the standard streams take a path's wide name on Windows.
inline std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// By the fixture's name without its extension.
inline std::map<std::string, Reference> read_reference() {
    std::map<std::string, Reference> out;
    std::ifstream in(kFixtures + "/reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        Reference r;
        fields >> name >> r.width >> r.height >> r.cells_x >> r.cells_y;
        for (float v; fields >> v;) r.means.push_back(v);
        out[name] = r;
    }
    return out;
}

struct JpegLayout {
    const char* name;
    int pixel_most;
    double pixel_mean;
    float cell_most;
};
inline constexpr JpegLayout kAlike{nullptr, 1, 0.01, 0.05f};
inline constexpr JpegLayout kHalfChroma{nullptr, 40, 7.0, 1.5f};      // measured 32, 6.45, 1.08
inline constexpr JpegLayout kQuarterChroma{nullptr, 56, 11.0, 5.0f};  // measured 49, 10.30, 4.47

inline constexpr JpegLayout fixture_layout(const char* name, JpegLayout tolerances) {
    tolerances.name = name;
    return tolerances;
}

// The JPEG fixtures by name (the file is <name>.jpg), with their layout's differences.
inline constexpr std::array kJpegFixtures = {
    fixture_layout("plain", kQuarterChroma),
    fixture_layout("sampling-422", kHalfChroma),
    fixture_layout("sampling-444", kAlike),
    fixture_layout("sampling-440", kHalfChroma),
    fixture_layout("progressive-420", kQuarterChroma),
    fixture_layout("progressive-444", kAlike),
    fixture_layout("restarts-422", kHalfChroma),
    fixture_layout("scan-per-component", kQuarterChroma),
    fixture_layout("grey", kAlike),
    fixture_layout("cmyk", kAlike),
};

inline void PrintTo(const JpegLayout& layout, std::ostream* out) {
    *out << layout.name;
}

}  // namespace windows_test
