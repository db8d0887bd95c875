// The PNG service's pictures with alpha: every colour type, bit depth and interlacing that a
// PNG may have decodes to the RGBA that it stands for; damaged streams and other files are
// refused with their reason; written pictures read back as they were.
#include "platform/picture_codecs/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Large enough that every one of Adam7's seven passes holds pixels.
constexpr int kWidth = 11;
constexpr int kHeight = 9;
// Four entries, so the palette index (x + 2y) mod 4 cycles through every entry along each row.
constexpr int kPaletteSize = 4;
constexpr std::uint8_t kOpaque = 0xFF;
// Bytes per decoded pixel: a picture of 11 × 9 pixels takes 11 · 9 · 4 = 396 bytes.
constexpr std::size_t kRgba = 4;

// How a test picture is stored in its PNG.
struct Format {
    // Shown by SCOPED_TRACE and in encode's failure message.
    const char* name;
    int colour_type;
    int bit_depth;
    int interlace;
    bool transparent_colour;  // a tRNS chunk: a palette's alphas, or one see-through colour
};

// These test libpng's colour type bits; the palette type also carries the colour bit, so
// has_colour is true for palettes, which is why expected_pixel and encode test is_palette first.
bool has_colour(const Format& f) {
    return (f.colour_type & PNG_COLOR_MASK_COLOR) != 0;
}
bool has_alpha(const Format& f) {
    return (f.colour_type & PNG_COLOR_MASK_ALPHA) != 0;
}
bool is_palette(const Format& f) {
    return f.colour_type == PNG_COLOR_TYPE_PALETTE;
}

const png_color kPalette[kPaletteSize] = {{200, 10, 30}, {0, 120, 255}, {250, 250, 0}, {9, 9, 9}};
// Alphas include 0 and partial values, so every tRNS alpha must reach the decoded picture as it
// is.
const png_byte kPaletteAlpha[kPaletteSize] = {255, 0, 128, 40};
// The see-through colour of RGB and grey pictures with tRNS: pixels on the diagonal have it.
constexpr std::uint8_t kSeeThrough = 77;

bool on_diagonal(int x, int y) {
    return x == y;
}

// The 8-bit RGBA that pixel (x, y) of a picture in `f` stands for: what the decoder must give.
void expected_pixel(const Format& f, int x, int y, std::uint8_t* out) {
    if (is_palette(f)) {
        // encode writes this same index, so the expected colour is the palette entry: (3, 2) gives
        // (3 + 4) mod 4 = 3, the {9, 9, 9} entry.
        const int index = (x + 2 * y) % kPaletteSize;
        out[0] = kPalette[index].red;
        out[1] = kPalette[index].green;
        out[2] = kPalette[index].blue;
        out[3] = f.transparent_colour ? kPaletteAlpha[index] : kOpaque;
        return;
    }
    // For grey and RGB with tRNS, a diagonal pixel has 77 in every sample and is expected with
    // colour 77 and alpha 0.
    if (f.transparent_colour && on_diagonal(x, y)) {
        out[0] = out[1] = out[2] = kSeeThrough;
        out[3] = 0;
        return;
    }
    // The casts wrap modulo 256: (10, 8) gives r = 230 + 40 = 270 → 14 and b = 255 − 110 − 136 =
    // 9.
    std::uint8_t r = static_cast<std::uint8_t>(x * 23 + y * 5);
    std::uint8_t g = static_cast<std::uint8_t>(x * 3 + y * 29);
    std::uint8_t b = static_cast<std::uint8_t>(255 - x * 11 - y * 17);
    // A 1-bit grey sample can only expand to 0 or 255, so r becomes a checkerboard of those two.
    if (f.bit_depth == 1) r = ((x + y) % 2) ? kOpaque : 0;
    // Off the diagonal no pixel may match the tRNS colour, or it would decode transparent too;
    // raising r to 78 breaks the match for grey, and for RGB too, since the tRNS colour needs all
    // three samples at 77.
    if (f.transparent_colour && r == kSeeThrough) ++r;  // only the diagonal is see-through
    // Grey pictures repeat their one sample as R, G and B; encode stores only p[0].
    if (!has_colour(f)) g = b = r;
    out[0] = r;
    out[1] = g;
    out[2] = b;
    // Alpha varies only for colour types with an alpha channel: (3, 2) gives 62.
    out[3] = has_alpha(f) ? static_cast<std::uint8_t>(x * 20 + y) : kOpaque;
}

platform::RgbaPicture expected_picture(const Format& f) {
    // Starts with a zeroed buffer that expected_pixel overwrites pixel by pixel.
    platform::RgbaPicture picture{kWidth, kHeight, Bytes(kWidth * kHeight * kRgba)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            expected_pixel(f, x, y,
                           &picture.rgba[(static_cast<std::size_t>(y) * kWidth + x) * kRgba]);
    return picture;
}

// Appends one sample of `depth` bits to a row; 16-bit samples get a low byte that differs from
// the high one, so that only keeping the high byte gives the expected value.
void put_sample(Bytes& row, int depth, int& bit, std::uint8_t value) {
    if (depth == 16) {
        row.push_back(value);
        // PNG samples are big-endian: 77 (0x4D) is stored as 0x4D 0xB2.
        row.push_back(static_cast<std::uint8_t>(~value));
    } else if (depth == 8) {
        row.push_back(value);
    } else {  // 1 bit, most significant first
        // bit counts the bits already in this row; a new zero byte starts every 8 samples, so an
        // 11-pixel row takes 2 bytes with its last 5 bits left 0.
        if (bit % 8 == 0) row.push_back(0);
        // Any nonzero value sets the bit, so expected_pixel's 255 and 0 become 1 and 0.
        if (value) row.back() |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        ++bit;
    }
}

// libpng's write callback: the io pointer is the Bytes given to png_set_write_fn, and each piece
// of output is appended to it.
void append_to(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// The test picture of `f` as a PNG stream, written with libpng itself.
Bytes encode(const Format& f) {
    // The rows are built from the expected picture itself, so what is written is by construction
    // what the decoder must give back.
    const platform::RgbaPicture picture = expected_picture(f);
    std::vector<Bytes> rows;
    for (int y = 0; y < kHeight; ++y) {
        Bytes row;
        // Reset for each row, since each PNG row starts on a byte boundary.
        int bit = 0;
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* p =
                &picture.rgba[(static_cast<std::size_t>(y) * kWidth + x) * kRgba];
            if (is_palette(f)) {
                // Palette rows hold 8-bit indices; the colours come from PLTE.
                row.push_back(static_cast<std::uint8_t>((x + 2 * y) % kPaletteSize));
                continue;
            }
            const int samples = has_colour(f) ? 3 : 1;
            for (int s = 0; s < samples; ++s) put_sample(row, f.bit_depth, bit, p[s]);
            if (has_alpha(f)) put_sample(row, f.bit_depth, bit, p[3]);
        }
        rows.push_back(std::move(row));
    }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp to here; the structs are freed and an empty stream is
    // returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng failed to write the " << f.name << " test picture";
        return {};
    }
    png_set_write_fn(png, &out, append_to, nullptr);
    // png_write_image handles the Adam7 passes itself when the format is interlaced, so the rows
    // stay in plain order.
    png_set_IHDR(png, info, kWidth, kHeight, f.bit_depth, f.colour_type, f.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The tRNS colour is given at the image's own depth: at 16 bits 77 becomes 0x4DB2, the two
    // bytes put_sample writes, so only diagonal pixels match.
    png_color_16 see_through{};
    see_through.red = see_through.green = see_through.blue = see_through.gray =
        static_cast<png_uint_16>(f.bit_depth == 16 ? (kSeeThrough << 8 | (~kSeeThrough & 0xFF))
                                                   : kSeeThrough);
    // Palette tRNS gives one alpha per entry; for grey and RGB it names one colour, libpng using
    // gray or red, green and blue by colour type.
    if (is_palette(f)) {
        png_set_PLTE(png, info, kPalette, kPaletteSize);
        if (f.transparent_colour) png_set_tRNS(png, info, kPaletteAlpha, kPaletteSize, nullptr);
    } else if (f.transparent_colour) {
        png_set_tRNS(png, info, nullptr, 0, &see_through);
    }
    // PLTE and tRNS go out with the info, before any row.
    png_write_info(png, info);
    // The pointers borrow the rows' buffers, which outlive the write.
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Entries 4 (grey and alpha) and 8 (RGBA 8-bit) are also picked by index in the tests below.
const Format kFormats[] = {
    {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, false},
    {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, false},
    {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_NONE, false},
    {"grey with a see-through colour", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, true},
    {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, false},
    {"RGB 8-bit", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, false},
    {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, false},
    {"RGB with a see-through colour", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, true},
    {"RGBA 8-bit", PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_NONE, false},
    {"RGBA 16-bit", PNG_COLOR_TYPE_RGBA, 16, PNG_INTERLACE_NONE, false},
    {"palette", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, false},
    {"palette with alphas", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, true},
    {"RGBA interlaced", PNG_COLOR_TYPE_RGBA, 8, PNG_INTERLACE_ADAM7, false},
    {"grey 16-bit interlaced", PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_ADAM7, false},
    {"palette interlaced", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_ADAM7, true},
};

TEST(PngRgba, EveryKindOfPngDecodesToTheRgbaItStandsFor) {
    // An ASSERT failure ends the whole test at the first format that fails, and SCOPED_TRACE names
    // that format.
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const Bytes png = encode(f);
        ASSERT_FALSE(png.empty());
        std::string error;
        const auto decoded = platform::decode_png_rgba(png, &error);
        ASSERT_TRUE(decoded) << error;
        const platform::RgbaPicture expected = expected_picture(f);
        EXPECT_EQ(decoded->width, kWidth);
        EXPECT_EQ(decoded->height, kHeight);
        // Compares all 396 bytes, alpha included.
        EXPECT_EQ(decoded->rgba, expected.rgba);
    }
}

TEST(PngRgba, FilesReadAsTheirBytesDecode) {
    test_support::ScratchFolder folder("png-rgba");
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const Bytes png = encode(f);
        // Each format overwrites the same file.
        const std::string path = (folder.path() / "picture.png").string();
        test_support::write_file(path, std::string(png.begin(), png.end()));
        const auto read = platform::read_png_rgba(path);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->rgba, expected_picture(f).rgba);
        // The 0x00RRGGBB reader gives the same colours without the alpha.
        const auto rgb = platform::read_png(path);
        ASSERT_TRUE(rgb);
        const platform::RgbaPicture expected = expected_picture(f);
        for (std::size_t i = 0; i < rgb->pixels.size(); ++i) {
            const std::uint8_t* p = &expected.rgba[i * kRgba];
            // Each word packs the expected R, G and B: {200, 10, 30} gives 0x00C80A1E.
            ASSERT_EQ(rgb->pixels[i], std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2])
                << "pixel " << i;
        }
    }
}

// A valid stream with one change.
Bytes changed(Bytes png, std::size_t cut_to, std::size_t flip_at) {
    // The flip comes before the cut, so a flip past cut_to vanishes; SIZE_MAX lies past any stream
    // and leaves the bytes unchanged.
    if (flip_at < png.size()) png[flip_at] ^= 0xFF;
    png.resize(std::min(cut_to, png.size()));
    return png;
}

TEST(PngRgba, DamagedStreamsAndOtherBytesAreRefusedWithTheirReason) {
    const Bytes good = encode(kFormats[8]);
    const std::size_t whole = good.size();
    constexpr std::size_t kNoFlip = SIZE_MAX;
    constexpr std::size_t kSignature = 8;
    // For this format encode writes no chunk between IHDR and IDAT; IHDR is 25 bytes: length,
    // type, 13 data bytes and CRC.
    constexpr std::size_t kFirstIdatData = 8 + 25 + 8;  // after signature, IHDR, IDAT's header
    // whole − 12 removes just the 12-byte empty IEND chunk; kSignature + 12 is the first byte of
    // IHDR's height, so the stored CRC no longer matches; kFirstIdatData + 2 lies past the zlib
    // stream's two-byte header.
    const struct {
        const char* name;
        Bytes bytes;
        const char* why;
    } cases[] = {
        {"nothing", {}, "is no PNG file"},
        {"shorter than a signature", changed(good, kSignature - 1, kNoFlip), "is no PNG file"},
        {"another format", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, "is no PNG file"},
        {"a signature alone", changed(good, kSignature, kNoFlip), "is damaged"},
        {"cut in the picture data", changed(good, whole / 2, kNoFlip), "is damaged"},
        {"cut before its end", changed(good, whole - 12, kNoFlip), "is damaged"},
        {"a header with a wrong check sum", changed(good, whole, kSignature + 12), "is damaged"},
        {"compressed data changed", changed(good, whole, kFirstIdatData + 2), "is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(platform::decode_png_rgba(c.bytes, &error));
        // The reason must match this text exactly.
        EXPECT_EQ(error, c.why);
    }
    std::string error;
    // A path that cannot be opened has its own reason, apart from the two for bytes.
    EXPECT_FALSE(platform::read_png_rgba("/nonexistent/picture.png", &error));
    EXPECT_EQ(error, "cannot be opened");
}

// Walks the chunks after the signature: each has a 4-byte big-endian length, a 4-byte type, the
// data and a 4-byte CRC, so the next starts length + 12 bytes on (IHDR at 8 with length 13 leads
// to 33); a tail shorter than 8 bytes ends the walk.
std::string chunk_types(const Bytes& png) {
    std::string types;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                   std::size_t{png[at + 2]} << 8 | png[at + 3];
        types += std::string(png.begin() + at + 4, png.begin() + at + 8) + " ";
        at += length + 12;
    }
    return types;
}

TEST(PngRgba, WrittenPicturesReadBackInTheirLayout) {
    test_support::ScratchFolder folder("png-rgba-write");
    // Grey's R, G and B are equal, so writing it as grey and alpha loses nothing.
    const platform::RgbaPicture colour = expected_picture(kFormats[8]);
    const platform::RgbaPicture grey = expected_picture(kFormats[4]);
    // 8 + 8 + 9 = 25: signature, IHDR's length and type, then width (4), height (4) and bit depth
    // (1).
    constexpr std::size_t kColourTypeAt = 8 + 8 + 9;  // in IHDR, after width, height and depth
    const struct {
        const char* name;
        const platform::RgbaPicture& picture;
        // Designated initialisers leave the other layout fields at their defaults; {} is plain
        // RGBA without sRGB.
        platform::PngRgbaLayout layout;
        int colour_type;
        const char* chunks;
    } cases[] = {
        {"RGBA", colour, {}, PNG_COLOR_TYPE_RGBA, "IHDR IDAT IEND "},
        {"RGBA marked sRGB", colour, {.srgb = true}, PNG_COLOR_TYPE_RGBA, "IHDR sRGB IDAT IEND "},
        {"grey and alpha", grey, {.grey = true}, PNG_COLOR_TYPE_GRAY_ALPHA, "IHDR IDAT IEND "},
        {"grey and alpha marked sRGB",
         grey,
         {.grey = true, .srgb = true},
         PNG_COLOR_TYPE_GRAY_ALPHA,
         "IHDR sRGB IDAT IEND "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.path() / "written.png").string();
        ASSERT_TRUE(platform::write_png_rgba(path, c.picture, c.layout));
        const std::string file = test_support::read_file(path);
        const Bytes png(file.begin(), file.end());
        ASSERT_GT(png.size(), kColourTypeAt);
        // IHDR's colour type byte: 6 for RGBA, 4 for grey and alpha.
        EXPECT_EQ(png[kColourTypeAt], c.colour_type);
        // The exact chunk sequence, so sRGB appears only in the cases that ask for it.
        EXPECT_EQ(chunk_types(png), c.chunks);
        const auto back = platform::decode_png_rgba(png);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, kWidth);
        EXPECT_EQ(back->height, kHeight);
        EXPECT_EQ(back->rgba, c.picture.rgba);
    }
    // Writing into a folder that does not exist must fail.
    EXPECT_FALSE(platform::write_png_rgba((folder.path() / "none/x.png").string(), colour));
}

}  // namespace
