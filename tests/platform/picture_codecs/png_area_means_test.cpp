// The PNG service's pictures over white: for every kind of PNG (colour types, 1 to 16 bits,
// palettes and tRNS, alpha, interlacing, sizes that do not divide into the cells) the cell
// means are the exact means of the composited levels, worked out here from the pixels written;
// the 8-bit picture is those levels rounded; damaged and oversized files are refused.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture_codecs/png_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The cell grid the means are taken over: 96 across, 28 down.
constexpr int kCellsX = 96;
constexpr int kCellsY = 28;
constexpr int kPaletteSize = 5;
// A float mean lies this close to the exact one; rounding any pixel to 8 bits, or dropping the
// low byte of 16-bit samples, moves some means by far more.
constexpr double kMeanTolerance = 2e-4;
// A pixel limit far above every kind below, the largest being 20000 × 2 = 40000 pixels.
constexpr std::uint64_t kNoLimit = 100'000'000;

struct Kind {
    const char* name;
    int colour_type;
    int depth;
    int width, height;
    bool interlaced = false;
    bool trns = false;  // palette alphas, or one see-through colour
};

// A pixel as written: its samples at the PNG's depth (palette: the index in [0]), and alpha.
struct Pixel {
    // For grey kinds all three samples hold the same value.
    std::uint32_t sample[3];
    std::uint32_t alpha;
};

// The largest sample value: 2^depth − 1, so 1 for 1-bit and 65535 for 16-bit. Palette kinds use
// 255 because palette entries and their alphas are 8-bit.
std::uint32_t full(const Kind& k) {
    return k.colour_type == PNG_COLOR_TYPE_PALETTE ? 255u : (1u << k.depth) - 1;
}
// Palette types also carry the colour bit, so callers that need one sample per palette pixel check
// for a palette first.
bool has_colour(const Kind& k) {
    return (k.colour_type & PNG_COLOR_MASK_COLOR) != 0;
}
bool has_alpha(const Kind& k) {
    return (k.colour_type & PNG_COLOR_MASK_ALPHA) != 0;
}

const png_color kPalette[kPaletteSize] = {
    {255, 255, 255}, {0, 0, 0}, {200, 40, 90}, {130, 127, 126}, {10, 250, 128}};
const png_byte kPaletteAlpha[kPaletteSize] = {255, 0, 77, 200, 128};

// Samples that cover the whole range and differ between neighbours, in a fixed sequence.
std::uint32_t scrambled(std::uint32_t& state, std::uint32_t top) {
    // A linear congruential step; bits 8 and up are taken modulo top + 1, giving values in [0,
    // top].
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % (top + 1);
}

struct Picture {
    Kind kind;
    std::vector<Pixel> pixels;
    // The grey or RGB value that tRNS makes see-through, taken by every seventh pixel.
    std::uint32_t see_through = 0;
};

Picture make_picture(const Kind& k) {
    Picture p{k, {}, 0};
    // The seed depends only on the kind, so calling make_picture again for the same kind rebuilds
    // the same pixels; the second test relies on this to compare against a fresh picture.
    std::uint32_t state = static_cast<std::uint32_t>(k.width * 131 + k.depth * 7 + k.colour_type);
    const std::uint32_t m = full(k);
    // The see-through value is drawn for every kind, whether or not it is used.
    p.see_through = scrambled(state, m);
    for (int i = 0; i < k.width * k.height; ++i) {
        Pixel px{};
        if (k.colour_type == PNG_COLOR_TYPE_PALETTE) {
            px.sample[0] = scrambled(state, kPaletteSize - 1);
        } else if (k.trns && i % 7 == 0) {
            px.sample[0] = px.sample[1] = px.sample[2] = p.see_through;
        } else {
            for (std::uint32_t& s : px.sample) s = scrambled(state, m);
            if (!has_colour(k)) px.sample[1] = px.sample[2] = px.sample[0];
            // Other pixels never take the see-through value.
            if (k.trns && px.sample[0] == p.see_through && px.sample[1] == p.see_through &&
                px.sample[2] == p.see_through)
                px.sample[0] = px.sample[1] = px.sample[2] = p.see_through ^ 1u;
        }
        // Kinds without alpha are fully opaque: alpha equals m.
        px.alpha = has_alpha(k) ? scrambled(state, m) : m;
        p.pixels.push_back(px);
    }
    return p;
}

// Red, green, blue of a pixel over white, as a fraction of 255: the exact level.
void level(const Picture& p, const Pixel& px, long double* out) {
    const Kind& k = p.kind;
    long double m = full(k), alpha = px.alpha;
    long double s[3] = {static_cast<long double>(px.sample[0]),
                        static_cast<long double>(px.sample[1]),
                        static_cast<long double>(px.sample[2])};
    if (k.colour_type == PNG_COLOR_TYPE_PALETTE) {
        // Palette pixels take their colour from the table, so m = 255 matches the 8-bit entries.
        const png_color& c = kPalette[px.sample[0]];
        s[0] = c.red;
        s[1] = c.green;
        s[2] = c.blue;
        alpha = k.trns ? kPaletteAlpha[px.sample[0]] : 255;
    } else if (k.trns && px.sample[0] == p.see_through && px.sample[1] == p.see_through &&
               px.sample[2] == p.see_through) {
        alpha = 0;
    }
    // Compositing over white: (s·a + m·(m − a)) / m² · 255. For 8-bit s = 100, a = 128: (12800 +
    // 32385) / 65025 · 255 ≈ 177.196. With a = 0 the result is 255, white.
    for (int c = 0; c < 3; ++c) out[c] = (s[c] * alpha + m * (m - alpha)) / (m * m) * 255;
}

// The exact means of 96 × 28 equal cells: each pixel counts by the area it shares with a cell.
std::vector<long double> exact_means(const Picture& p) {
    const int w = p.kind.width, h = p.kind.height;
    std::vector<long double> sums(static_cast<std::size_t>(kCellsX) * kCellsY * 3, 0);
    // On a grid kCells times finer than the pixels, pixel x spans [x·kCells, (x+1)·kCells) and
    // cell c spans [c·w, (c+1)·w).
    const auto overlap = [](int pixel, int cell, int cells, int length) {
        return std::max(0, std::min((pixel + 1) * cells, (cell + 1) * length) -
                               std::max(pixel * cells, cell * length));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            long double rgb[3];
            level(p, p.pixels[static_cast<std::size_t>(y) * w + x], rgb);
            // Starts at the cell holding the pixel's start and stops once a cell begins past the
            // pixel's end. With h = 100 and y = 3, the pixel spans [84, 112): cell 0 takes 16 and
            // cell 1 takes 12.
            for (int cy = y * kCellsY / h; cy < kCellsY && cy * h < (y + 1) * kCellsY; ++cy)
                for (int cx = x * kCellsX / w; cx < kCellsX && cx * w < (x + 1) * kCellsX; ++cx) {
                    const long double share = static_cast<long double>(overlap(x, cx, kCellsX, w)) *
                                              overlap(y, cy, kCellsY, h);
                    for (int c = 0; c < 3; ++c)
                        sums[(static_cast<std::size_t>(cy) * kCellsX + cx) * 3 + c] +=
                            rgb[c] * share;
                }
        }
    // Each cell covers w × h fine units, so dividing by w·h turns the weighted sums into area
    // means.
    for (long double& s : sums) s /= static_cast<long double>(w) * h;
    return sums;
}

// The I/O pointer is the Bytes handed to png_set_write_fn below.
void append_to(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Packs samples of `depth` bits into a row, most significant first; 16 bits big-endian.
void put(Bytes& row, int depth, int& bit, std::uint32_t value) {
    // 16-bit samples are written whole, high byte first; bit is not needed at this depth.
    if (depth == 16) {
        row.push_back(static_cast<std::uint8_t>(value >> 8));
        row.push_back(static_cast<std::uint8_t>(value));
        return;
    }
    // Depths of 1, 2, 4 and 8 divide 8, so a sample never straddles two bytes. A new zero byte
    // starts at each byte boundary, leaving a row's unused low bits zero.
    if (bit % 8 == 0) row.push_back(0);
    row.back() |= static_cast<std::uint8_t>(value << (8 - depth - bit % 8));
    bit += depth;
}

// The picture as a PNG stream, written with libpng itself.
Bytes encode(const Picture& p) {
    const Kind& k = p.kind;
    std::vector<Bytes> rows;
    for (int y = 0; y < k.height; ++y) {
        Bytes row;
        int bit = 0;
        for (int x = 0; x < k.width; ++x) {
            const Pixel& px = p.pixels[static_cast<std::size_t>(y) * k.width + x];
            // Palette is tested first because its type also carries the colour bit.
            const int samples = k.colour_type == PNG_COLOR_TYPE_PALETTE ? 1 : has_colour(k) ? 3 : 1;
            for (int s = 0; s < samples; ++s) put(row, k.depth, bit, px.sample[s]);
            if (has_alpha(k)) put(row, k.depth, bit, px.alpha);
        }
        rows.push_back(std::move(row));
    }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports write errors by jumping back here; the stream is dropped and an empty result
    // returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng failed to write the " << k.name << " test picture";
        return {};
    }
    png_set_write_fn(png, &out, append_to, nullptr);
    png_set_IHDR(png, info, k.width, k.height, k.depth, k.colour_type,
                 k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (k.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, kPalette, kPaletteSize);
        if (k.trns) png_set_tRNS(png, info, kPaletteAlpha, kPaletteSize, nullptr);
    } else if (k.trns) {
        png_color_16 colour{};
        colour.gray = colour.red = colour.green = colour.blue =
            static_cast<png_uint_16>(p.see_through);
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    // For Adam7 libpng asks for every row once per pass and picks each pass's pixels itself;
    // without interlacing there is one pass.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (Bytes& row : rows) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Most sizes do not divide into 96 × 28. 96 × 28 gives one pixel per cell, 13 × 5 is smaller than
// the grid, and 20000 × 2 is very wide and flat.
const Kind kKinds[] = {
    {"8-bit RGB", PNG_COLOR_TYPE_RGB, 8, 300, 100},
    {"8-bit RGBA, partial alpha", PNG_COLOR_TYPE_RGBA, 8, 211, 57},
    {"8-bit RGB with a see-through colour", PNG_COLOR_TYPE_RGB, 8, 96, 28, false, true},
    {"palette", PNG_COLOR_TYPE_PALETTE, 8, 150, 40},
    {"palette with tRNS", PNG_COLOR_TYPE_PALETTE, 8, 193, 31, false, true},
    {"4-bit palette with tRNS", PNG_COLOR_TYPE_PALETTE, 4, 97, 29, false, true},
    {"1-bit grey", PNG_COLOR_TYPE_GRAY, 1, 203, 61},
    {"2-bit grey", PNG_COLOR_TYPE_GRAY, 2, 101, 33},
    {"4-bit grey", PNG_COLOR_TYPE_GRAY, 4, 99, 45},
    {"8-bit grey", PNG_COLOR_TYPE_GRAY, 8, 192, 56},
    {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16, 113, 37},
    {"2-bit grey with a see-through grey", PNG_COLOR_TYPE_GRAY, 2, 100, 30, false, true},
    {"8-bit grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 120, 35},
    {"16-bit grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 97, 41},
    {"16-bit RGB", PNG_COLOR_TYPE_RGB, 16, 145, 29},
    {"16-bit RGB with a see-through colour", PNG_COLOR_TYPE_RGB, 16, 98, 30, false, true},
    {"16-bit RGBA", PNG_COLOR_TYPE_RGBA, 16, 131, 43},
    {"interlaced 8-bit RGBA", PNG_COLOR_TYPE_RGBA, 8, 203, 59, true},
    {"interlaced 2-bit grey", PNG_COLOR_TYPE_GRAY, 2, 97, 30, true},
    {"interlaced 16-bit RGB", PNG_COLOR_TYPE_RGB, 16, 100, 31, true},
    {"smaller than the cells", PNG_COLOR_TYPE_RGBA, 8, 13, 5},
    {"one pixel", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, 1},
    {"one row", PNG_COLOR_TYPE_RGB, 8, 500, 1},
    {"a strip wider than any icon", PNG_COLOR_TYPE_RGB, 8, 20000, 2},
};

TEST(PngAreaMeans, EveryKindGivesTheExactMeansOverWhite) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const Picture picture = make_picture(k);
        const Bytes png = encode(picture);
        // An empty stream means libpng failed to write the picture.
        ASSERT_FALSE(png.empty());
        std::string error;
        const std::optional<platform::AreaMeans> means =
            platform::png_area_means(png, kCellsX, kCellsY, kNoLimit, &error);
        ASSERT_TRUE(means) << error;
        ASSERT_EQ(means->width, kCellsX);
        ASSERT_EQ(means->height, kCellsY);
        const std::vector<long double> expected = exact_means(picture);
        ASSERT_EQ(means->rgb.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_NEAR(means->rgb[i], static_cast<double>(expected[i]), kMeanTolerance)
                << "cell " << i / 3 % kCellsX << "," << i / 3 / kCellsX << " channel " << i % 3;
            ASSERT_EQ(means->below[i], 0.0f);
            ASSERT_EQ(means->above[i], 0.0f);
        }
    }
}

TEST(PngAreaMeans, ThePictureOverWhiteIsTheLevelsRounded) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const Picture picture = make_picture(k);
        std::string error;
        const std::optional<platform::DecodedPicture> decoded =
            platform::decode_png_over_white(encode(picture), kNoLimit, &error);
        ASSERT_TRUE(decoded) << error;
        ASSERT_EQ(decoded->width, k.width);
        ASSERT_EQ(decoded->height, k.height);
        for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
            long double rgb[3];
            level(picture, picture.pixels[i], rgb);
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(std::abs(static_cast<long double>(decoded->rgb[i * 3 + c]) - rgb[c]),
                          0.5L + 1e-9L)
                    << "pixel " << i << " channel " << c;
        }
    }
}

TEST(PngAreaMeans, DamagedForeignAndOversizedFilesAreRefusedWithTheirReason) {
    // kKinds[0] is 300 × 100, that is 30000 pixels, which the pixel-limit case and the last check
    // rely on.
    const Bytes good = encode(make_picture(kKinds[0]));
    ASSERT_GT(good.size(), 100u);
    const auto cut = [&good](std::size_t n) { return Bytes(good.begin(), good.begin() + n); };
    Bytes bad_data = good;
    // Flips every seventh byte from offset 60, past the 8-byte signature and the 25-byte header
    // chunk, and stops before the final 12 bytes, the end chunk.
    for (std::size_t i = 60; i < bad_data.size() - 12; i += 7) bad_data[i] ^= 0x5A;
    struct Case {
        const char* name;
        Bytes file;
        std::uint64_t max_pixels;
        std::string reason;  // where it starts
    };
    const Case cases[] = {
        {"empty", {}, kNoLimit, "not a PNG file"},
        {"a BMP", {'B', 'M', 0, 0, 0, 0, 0, 0, 0}, kNoLimit, "not a PNG file"},
        {"signature only", cut(8), kNoLimit, "damaged PNG"},
        {"cut in its header", cut(20), kNoLimit, "damaged PNG"},
        {"cut in half", cut(good.size() / 2), kNoLimit, "damaged PNG"},
        {"without its end", cut(good.size() - 12), kNoLimit, "damaged PNG"},
        {"scrambled data", bad_data, kNoLimit, "damaged PNG"},
        {"one pixel over the limit", good, 300 * 100 - 1, "picture too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(platform::png_area_means(c.file, kCellsX, kCellsY, c.max_pixels, &error));
        // Both entry points must refuse each case with the same reason prefix; error is cleared in
        // between so the second reason is not left over from the first.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
        error.clear();
        EXPECT_FALSE(platform::decode_png_over_white(c.file, c.max_pixels, &error));
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
    // A limit of exactly 300 × 100 is accepted, so the limit is inclusive.
    EXPECT_TRUE(platform::png_area_means(good, kCellsX, kCellsY, 300 * 100));
}

}  // namespace
