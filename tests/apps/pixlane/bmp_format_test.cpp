// BMP files: the exact layout of our saves, and reading the uncompressed variants that other
// programs write (built here byte by byte).
#include "apps/pixlane/bmp_format.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/apps/pixlane/test_pictures.h"

namespace pixlane {
namespace {

// Reads little-endian values. The top byte is widened to uint32_t before the 24-bit shift, so a
// byte of 0x80 or more does not shift into the sign of int.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint32_t u16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

// Appends the lowest `bytes` bytes of v, low byte first; put(b, 0x1234, 2) adds 0x34, 0x12.
void put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// A 5 × 3 test picture with distinct colours; exact in every depth we build.
const std::array<std::array<uint8_t, 3>, 4> kColours = {
    {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}}};
// Each row is shifted by two colours: (3, 1) gives (3 + 2) % 4 = 1, which is white.
int colour_index(int x, int y) {
    return (x + 2 * y) % 4;
}

// Describes one file variant: depth, row order, the 12-byte OS/2 header instead of the 40-byte
// one, and explicit colour masks (compression 3).
struct BmpShape {
    const char* name;
    int bpp;
    bool top_down;
    bool os2;
    bool bitfields;
};

// The pixel data starts after the 14-byte file header, the info header, the masks and the palette.
// For 8 bits with a Windows header that is 14 + 40 + 0 + 4 × 4 = 70. Rows are padded to 32 bits: 5
// pixels at 24 bits are 120 bits, so (120 + 31) / 32 × 4 = 16 bytes.
std::vector<uint8_t> build_bmp(const BmpShape& s, int w = 5, int h = 3) {
    const int header = s.os2 ? 12 : 40;
    const int masks = s.bitfields ? 12 : 0;
    // Windows headers say how many colours follow (fewer than 2^bpp here); the OS/2 header
    // has no such field and always carries 2^bpp.
    const int palette_entries = s.bpp > 8 ? 0 : s.os2 ? 1 << s.bpp : 4;
    const int entry = s.os2 ? 3 : 4;
    const int offset = 14 + header + masks + palette_entries * entry;
    const int stride = (w * s.bpp + 31) / 32 * 4;
    std::vector<uint8_t> b = {'B', 'M'};
    // Fields in order: file size, two reserved 16-bit words (zero), pixel data offset, header
    // size.
    put(b, offset + stride * h, 4);
    put(b, 0, 4);
    put(b, offset, 4);
    put(b, header, 4);
    // The OS/2 header stores width, height, planes and depth as 16-bit values and has no signed
    // height, so it cannot say top-down.
    if (s.os2) {
        put(b, w, 2);
        put(b, h, 2);
        put(b, 1, 2);
        put(b, s.bpp, 2);
    } else {
        put(b, w, 4);
        // A negative height in two's complement marks rows stored top-down.
        put(b, s.top_down ? uint32_t(-h) : uint32_t(h), 4);
        put(b, 1, 2);
        put(b, s.bpp, 2);
        // Fields in order: compression, image size, two resolutions of 2835 pixels per metre,
        // colours used (which tells the reader how many palette entries to skip), important
        // colours.
        put(b, s.bitfields ? 3 : 0, 4);
        put(b, stride * h, 4);
        put(b, 2835, 4);
        put(b, 2835, 4);
        put(b, palette_entries, 4);
        put(b, 0, 4);
    }
    if (s.bitfields) {
        if (s.bpp == 16) {  // 5-6-5
            put(b, 0xF800, 4);
            put(b, 0x07E0, 4);
            put(b, 0x001F, 4);
        } else {  // an unusual order: blue high, red low
            put(b, 0x000000FF, 4);
            put(b, 0x0000FF00, 4);
            put(b, 0x00FF0000, 4);
        }
    }
    // Palette entries are stored blue, green, red. Windows entries add a fourth reserved byte;
    // OS/2 entries are three bytes.
    for (int i = 0; i < palette_entries; ++i) {
        const auto& c = kColours[i % 4];
        b.push_back(c[2]);
        b.push_back(c[1]);
        b.push_back(c[0]);
        if (!s.os2) b.push_back(0);
    }
    // Bottom-up files store the lowest row first, so file row 0 holds y = h - 1.
    for (int row = 0; row < h; ++row) {
        const int y = s.top_down ? row : h - 1 - row;
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < w; ++x) {
            const int ci = colour_index(x, y);
            const auto& c = kColours[ci];
            switch (s.bpp) {
                case 1:
                case 4:
                case 8: {
                    // A 1-bit pixel can only hold index 0 or 1, so the colour is reduced to black
                    // or white.
                    const int index = s.bpp == 1 ? ci % 2 : ci;
                    const int bit = x * s.bpp;
                    // Pixels pack from the high bits. At 4 bits, x = 0 shifts by 8 - 4 - 0 = 4
                    // (high nibble) and x = 1 by 8 - 4 - 4 = 0 (low nibble).
                    line[bit / 8] |= index << (8 - s.bpp - bit % 8);
                    break;
                }
                case 16: {
                    // With masks the layout is 5-6-5 (red at bit 11); without masks it is 5-5-5
                    // (red at bit 10). Red 255 gives 31 << 11 = 0xF800 or 31 << 10 = 0x7C00. The
                    // value is stored low byte first.
                    const uint32_t v = s.bitfields
                                           ? (c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3
                                           : (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3;
                    line[2 * x] = v & 0xFF;
                    line[2 * x + 1] = v >> 8;
                    break;
                }
                case 24:
                    line[3 * x] = c[2];
                    line[3 * x + 1] = c[1];
                    line[3 * x + 2] = c[0];
                    break;
                case 32:
                    // The masks put red in the low byte, so the bytes are red, green, blue. The
                    // default 32-bit layout is blue, green, red.
                    if (s.bitfields) {
                        line[4 * x] = c[0];
                        line[4 * x + 1] = c[1];
                        line[4 * x + 2] = c[2];
                    } else {
                        line[4 * x] = c[2];
                        line[4 * x + 1] = c[1];
                        line[4 * x + 2] = c[0];
                    }
                    line[4 * x + 3] = 0x5A;  // unused byte, must not leak into the colour
                    break;
            }
        }
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

TEST(BmpRead, UncompressedVariants) {
    const BmpShape specs[] = {
        {"1 bit", 1, false, false, false},
        {"4 bits", 4, false, false, false},
        {"8 bits", 8, false, false, false},
        {"8 bits top-down", 8, true, false, false},
        {"16 bits 5-5-5", 16, false, false, false},
        {"16 bits 5-6-5 masks", 16, false, false, true},
        {"24 bits", 24, false, false, false},
        {"24 bits top-down", 24, true, false, false},
        {"32 bits", 32, false, false, false},
        {"32 bits masks", 32, true, false, true},
        {"OS/2 header 24 bits", 24, false, true, false},
        {"OS/2 header 4 bits", 4, false, true, false},
    };
    for (const BmpShape& s : specs) {
        SCOPED_TRACE(s.name);
        std::string error;
        const std::optional<RgbImage> img = read_bmp(build_bmp(s), &error);
        ASSERT_TRUE(img) << error;
        ASSERT_EQ(img->width, 5);
        ASSERT_EQ(img->height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // Only the 1-bit file is expected to reduce colours to black and white; every
                // other depth must give back the exact colour.
                const int ci = s.bpp == 1 ? colour_index(x, y) % 2 : colour_index(x, y);
                const uint8_t* p = img->pixel(x, y);
                EXPECT_EQ(std::vector<uint8_t>(p, p + 3),
                          std::vector<uint8_t>(kColours[ci].begin(), kColours[ci].end()))
                    << x << "," << y;
            }
    }
}

TEST(BmpRead, RefusesWhatItCannotRead) {
    const std::vector<uint8_t> good = build_bmp({"24", 24, false, false, false});
    // Copies the good file and overwrites one little-endian field. A field past the end leaves the
    // copy unchanged.
    auto with = [&](size_t at, uint32_t v, int bytes) {
        std::vector<uint8_t> b = good;
        if (at + bytes <= b.size())
            for (int i = 0; i < bytes; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // The patched offsets are 30 for compression, 18 for width, 28 for depth, 10 for the pixel
    // offset and 14 for the header size.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"only the signature", {'B', 'M'}},
        {"truncated pixel data", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"RLE8 on a 24-bit file", with(30, 1, 4)},
        {"JPEG inside", with(30, 4, 4)},
        {"zero width", with(18, 0, 4)},
        {"negative width", with(18, uint32_t(-5), 4)},
        {"2 bits per pixel", with(28, 2, 2)},
        {"pixel offset beyond the file", with(10, 1u << 30, 4)},
        {"unknown header size", with(14, 20, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(read_bmp(c.file, &error));
        EXPECT_FALSE(error.empty());
    }
    // 20001 × 5000 is over the limit; it is refused before any pixel data is looked at.
    std::vector<uint8_t> huge = with(18, 20001, 4);
    // Offset 22 is the height. Only the size fields are changed, and the exact error text must
    // come from the size check.
    for (int i = 0; i < 4; ++i) huge[22 + i] = (5000 >> (8 * i)) & 0xFF;
    std::string error;
    EXPECT_FALSE(read_bmp(huge, &error));
    EXPECT_EQ(error, "picture too large");
}

// Colour 0 (green) is what no code reaches; then white, red, blue.
const std::vector<std::array<uint8_t, 3>> kRleColours = {
    {{0, 128, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}}};

// The picture's rows from the top as colour letters: G, W, R, B (and K for black).
std::vector<std::string> colour_rows(const RgbImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixel(x, y);
            const std::array<uint8_t, 3> c = {p[0], p[1], p[2]};
            // The letters follow the order of kRleColours. Any colour outside that table and not
            // black shows as '?'.
            const char* letters = "GWRB";
            char letter = '?';
            for (size_t i = 0; i < kRleColours.size(); ++i)
                if (kRleColours[i] == c) letter = letters[i];
            // Pure black gets its own letter because it is not in kRleColours.
            if (c == std::array<uint8_t, 3>{0, 0, 0}) letter = 'K';
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

// Run-length codes: a pair (n, i) paints n pixels of index i; 0,0 ends the line; 0,1 ends the
// picture; 0,2,dx,dy moves; 0,n with n ≥ 3 is followed by n literal indices padded to an even byte
// count.
TEST(BmpRead, RunLengthCodedFiles) {
    struct Case {
        const char* name;
        int bpp;
        std::vector<uint8_t> data;
        std::vector<std::string> rows;  // from the top
    };
    // In the second case, the move 1,1 starts the middle row at x = 1 and the run 4,2 paints RRRR
    // there. The 0,0 code jumps to the top row, where the literals 7, 1, 2 give K, W, R and the
    // rest stays green.
    const std::vector<Case> cases = {
        {"RLE8: runs, indices as they are, a move, end marks",
         8,
         {2, 2, 0, 3, 1, 3, 1, 0,  // bottom row: 2 × red, then white blue white (+ pad byte)
          0, 0,                    // end of line
          0, 2, 2, 0, 1, 3, 0, 0,  // move 2 right, one blue
          5, 1, 0, 1},             // 5 × white, end of the picture
         {"WWWWW", "GGBGG", "RRWBW"}},
        {"RLE8: a move up and right, an index past the table (black), no end mark, no last pad",
         8,
         {0, 2, 1, 1, 4, 2, 0, 0, 0, 3, 7, 1, 2},
         {"KWRGG", "GRRRR", "GGGGG"}},
        {"RLE4: nibbles take turns, indices as they are, a move",
         4,
         {2, 0x22, 0, 3,    0x13, 0x10, 0, 0,  // 2 × red, then white blue white
          0, 2,    2, 0,    1,    0x33, 0, 0,  // move 2 right, one blue
          3, 0x12, 2, 0x31, 0,    1},          // white red white, blue white; end
         {"WRWBW", "GGBGG", "RRWBW"}},
        {"RLE4: odd count of indices as they are with its pad byte",
         4,
         {0, 5, 0x12, 0x31, 0x20, 0, 0, 0, 0, 0, 5, 0x33, 0, 1},
         {"BBBBB", "GGGGG", "WRBWR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto image = read_bmp(rle_bmp(c.bpp, 5, 3, kRleColours, c.data), &error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(colour_rows(*image), c.rows);
    }
}

// Every broken stream must be refused with the same exact message.
TEST(BmpRead, RefusesBrokenRunLengthData) {
    struct Case {
        const char* name;
        int bpp;
        std::vector<uint8_t> data;
    };
    const std::vector<Case> cases = {
        {"a run past the end of the row", 8, {6, 1, 0, 1}},
        {"a run after the top row", 8, {0, 0, 0, 0, 0, 0, 1, 1, 0, 1}},
        {"a move past the right edge", 8, {0, 2, 6, 0, 0, 1}},
        {"a move past the top", 8, {0, 2, 0, 4, 0, 1}},
        {"indices as they are past the row", 8, {0, 6, 1, 1, 1, 1, 1, 1, 0, 1}},
        {"indices cut short", 8, {0, 5, 1, 2}},
        {"a move cut short", 8, {0, 2, 1}},
        {"a code cut short", 8, {5}},
        {"RLE4 run past the row", 4, {7, 0x11, 0, 1}},
        {"RLE4 indices cut short", 4, {0, 5, 0x11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(read_bmp(rle_bmp(c.bpp, 5, 3, kRleColours, c.data), &error));
        EXPECT_EQ(error, "broken run-length data");
    }
    // The coding must match the depth, and run-length files are always bottom-up.
    std::vector<uint8_t> rle4_as_8 = rle_bmp(8, 5, 3, kRleColours, {5, 1, 0, 1});
    // Offset 30 is set to compression 2 (the 4-bit coding) on an 8-bit file. The second file gets
    // height -3, which marks it top-down.
    rle4_as_8[30] = 2;
    std::vector<uint8_t> top_down = rle_bmp(8, 5, 3, kRleColours, {5, 1, 0, 1});
    for (int i = 0; i < 4; ++i) top_down[22 + i] = (uint32_t(-3) >> (8 * i)) & 0xFF;
    for (const auto& file : {rle4_as_8, top_down}) {
        std::string error;
        EXPECT_FALSE(read_bmp(file, &error));
        EXPECT_EQ(error, "broken run-length data");
    }
}

// Rows are 96 × 3 = 288 bytes, already a multiple of four, so there is no padding. The file is 54
// + 288 × 28 = 8118 bytes.
TEST(BmpWrite, TrueColourBottomUpLayout) {
    const BwPicture p = checker_with_frame();
    const std::vector<uint8_t> b = write_bmp(to_rgb(p));
    const uint32_t stride = 96 * 3;
    ASSERT_EQ(b.size(), 54 + stride * 28);
    struct Field {
        const char* name;
        size_t at;
        int bytes;
        uint32_t value;
    };
    const Field fields[] = {
        {"file size", 2, 4, 54 + stride * 28},
        {"pixel offset", 10, 4, 54},
        {"header size", 14, 4, 40},
        {"width", 18, 4, 96},
        {"height (bottom-up)", 22, 4, 28},
        {"planes", 26, 2, 1},
        {"bits per pixel", 28, 2, 24},
        {"compression none", 30, 4, 0},
        {"image size", 34, 4, stride * 28},
        {"colours used", 46, 4, 0},
    };
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    for (const Field& f : fields)
        EXPECT_EQ(f.bytes == 4 ? u32(b, f.at) : u16(b, f.at), f.value) << f.name;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 96; ++x) {
            // Picture row y sits at file row 27 - y because rows are stored bottom-up. A set bit
            // becomes black (0) in all three bytes; a clear bit becomes white (255).
            const size_t at = 54 + (27 - y) * stride + 3 * x;
            const uint8_t v = p.at(x, y) ? 0 : 255;
            ASSERT_EQ(b[at], v);
            ASSERT_EQ(b[at + 1], v);
            ASSERT_EQ(b[at + 2], v);
        }
}

TEST(BmpWrite, PadsRowsToFourBytes) {
    const RgbImage img = rectangle_picture(5, 2, 1, 0, 3, 1);
    const std::vector<uint8_t> b = write_bmp(img);
    // Each 5-pixel row is 15 bytes, padded to 16, so two rows after the 54-byte header give 86
    // bytes. Reading the file back must restore the exact colours.
    EXPECT_EQ(b.size(), 54u + 16 * 2);
    const std::optional<RgbImage> back = read_bmp(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgb, img.rgb);
}

}  // namespace
}  // namespace pixlane
