#include "platform/picture_codecs/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace platform {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool write_png(const std::string& path, int width, int height, const std::uint32_t* pixels) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // survives libpng's longjmp
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* p = pixels + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                row[3 * x] = static_cast<png_byte>(p[x] >> 16);
                row[3 * x + 1] = static_cast<png_byte>(p[x] >> 8);
                row[3 * x + 2] = static_cast<png_byte>(p[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && ok;
}

std::optional<RgbPicture> read_png(const std::string& path, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<RgbPicture> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return fail("cannot be opened");
    png_byte signature[8] = {};
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return fail("is no PNG file");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    RgbPicture picture;
    std::vector<png_byte> row;
    volatile bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file.get());
        png_set_sig_bytes(png, 8);
        // Pictures far beyond any board's are refused before anything is allocated.
        png_set_user_limits(png, 16384, 16384);
        png_read_info(png, info);
        png_set_expand(png);  // palette and low-bit grey to 8 bits, tRNS to alpha
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        picture.width = static_cast<int>(png_get_image_width(png, info));
        picture.height = static_cast<int>(png_get_image_height(png, info));
        picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
        row.resize(png_get_rowbytes(png, info));
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < picture.height; ++y) {
                std::uint32_t* out = &picture.pixels[static_cast<size_t>(y) * picture.width];
                // Interlaced pictures are read row by row over several passes: start from
                // what the earlier passes left.
                for (int x = 0; x < picture.width; ++x) {
                    row[3 * x] = static_cast<png_byte>(out[x] >> 16);
                    row[3 * x + 1] = static_cast<png_byte>(out[x] >> 8);
                    row[3 * x + 2] = static_cast<png_byte>(out[x]);
                }
                png_read_row(png, row.data(), nullptr);
                for (int x = 0; x < picture.width; ++x)
                    out[x] = static_cast<std::uint32_t>(row[3 * x]) << 16 |
                             static_cast<std::uint32_t>(row[3 * x + 1]) << 8 | row[3 * x + 2];
            }
        }
        png_read_end(png, nullptr);
        ok = true;
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    if (!ok) return fail("is damaged");
    return picture;
}

}  // namespace platform
