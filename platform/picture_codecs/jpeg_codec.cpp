/*
 * Decodes a JPEG into RGB rows that go to a sink, either a whole picture or per-cell area sums,
 * and encodes RGB pictures to baseline JPEG. decode_to owns the decompressor and the row buffers,
 * and decode_into does the work between the library's setjmp and its finish, so every library
 * error comes back as false with its message. CMYK and YCCK files are decoded as CMYK and
 * converted row by row. Every other file is decoded as RGB. encode_jpeg owns the compressor and
 * copies the library's output buffer into a vector.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/picture_codecs/jpeg_errors.h"
#include "platform/picture_codecs/picture_codecs.h"

namespace platform {
namespace {

// Adobe writes CMYK inverted: 255 is no ink.
void cmyk_to_rgb(const uint8_t* cmyk, uint8_t* rgb, int pixels) {
    // Each channel is scaled by the black byte. For example, C = 200 and K = 128 give 200 × 128 /
    // 255 = 100. The product is at most 65025, so it fits in unsigned.
    for (int i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        const unsigned k = cmyk[3];
        rgb[0] = static_cast<uint8_t>(cmyk[0] * k / 255);
        rgb[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
        rgb[2] = static_cast<uint8_t>(cmyk[2] * k / 255);
    }
}

// Where decoded rows go: a whole picture, or area sums.
class RowSink {
  public:
    virtual ~RowSink() = default;
    // Called once, after decoding starts, with the output size (already scaled down), before any
    // row.
    virtual void begin(int width, int height) = 0;
    // The next row from the top: width × 3 bytes, red, green, blue.
    virtual void row(const uint8_t* rgb) = 0;
};

// The part that may jump back. What outlives a jump (the sink, the buffers) belongs to the
// caller and is reached only through references, so its value stays well defined.
bool decode_into(std::span<const uint8_t> file, const DecodeRequest& request,
                 jpeg_decompress_struct& cinfo, JpegErrors& err, RowSink& sink,
                 std::vector<uint8_t>& line, std::vector<uint8_t>& rgb_line) {
    // A library error jumps back here, with its text in err.message.
    if (setjmp(err.jump)) return false;
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The product is taken in 64 bits, so huge headers cannot wrap past the limit.
    if (static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > request.max_pixels) {
        std::snprintf(err.message, sizeof err.message, "picture too large");
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    // Takes the strongest reduction that keeps both sides, rounded up, at or above the requested
    // minimum; otherwise the scale stays 1. For example, 4000 × 3000 with a 500 × 500 minimum
    // fails at 8 (375 rows) and takes 4 (1000 × 750).
    for (unsigned denom : {8u, 4u, 2u}) {
        if ((cinfo.image_width + denom - 1) / denom >= static_cast<unsigned>(request.min_width) &&
            (cinfo.image_height + denom - 1) / denom >= static_cast<unsigned>(request.min_height)) {
            cinfo.scale_denom = denom;
            break;
        }
    }
    jpeg_start_decompress(&cinfo);
    const auto width = static_cast<int>(cinfo.output_width);
    sink.begin(width, static_cast<int>(cinfo.output_height));
    // Four bytes per pixel for CMYK and three for RGB, as output_components reports.
    line.resize(static_cast<size_t>(width) * cinfo.output_components);
    rgb_line.resize(static_cast<size_t>(width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW target = line.data();
        jpeg_read_scanlines(&cinfo, &target, 1);
        if (cmyk) {
            cmyk_to_rgb(line.data(), rgb_line.data(), width);
            sink.row(rgb_line.data());
        } else {
            sink.row(line.data());
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

bool decode_to(std::span<const uint8_t> file, const DecodeRequest& request, RowSink& sink,
               std::string* error) {
    std::vector<uint8_t> line, rgb_line;
    jpeg_decompress_struct cinfo;
    JpegErrors err;
    create_decompress(err, cinfo);
    const bool ok = decode_into(file, request, cinfo, err, sink, line, rgb_line);
    // Runs on both paths, so the library's memory is freed after a jump too.
    jpeg_destroy_decompress(&cinfo);
    if (!ok && error) *error = err.message;
    return ok;
}

// Baseline, 4:2:0, three components: what every reader takes.
bool encode_into(const DecodedPicture& picture, int quality, jpeg_compress_struct& cinfo,
                 JpegErrors& err, unsigned char*& buffer, unsigned long& size) {
    if (setjmp(err.jump)) return false;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults must come before the quality. TRUE keeps the quantisation values within
    // baseline's range.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library's row type is not const; it only reads the rows it is given.
        JSAMPROW row = const_cast<uint8_t*>(picture.rgb.data()) +
                       static_cast<size_t>(cinfo.next_scanline) * picture.width * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

std::optional<DecodedPicture> decode_jpeg(std::span<const uint8_t> file,
                                          const DecodeRequest& request, std::string* error) {
    struct WholePicture : RowSink {
        DecodedPicture picture;
        size_t filled = 0;
        void begin(int width, int height) override {
            picture.width = width;
            picture.height = height;
            // Sized once by begin, then filled in order: height rows of width × 3 bytes.
            picture.rgb.resize(static_cast<size_t>(width) * height * 3);
        }
        void row(const uint8_t* rgb) override {
            const size_t n = static_cast<size_t>(picture.width) * 3;
            std::memcpy(picture.rgb.data() + filled, rgb, n);
            filled += n;
        }
    } sink;
    if (!decode_to(file, request, sink, error)) return std::nullopt;
    return std::move(sink.picture);
}

std::optional<AreaMeans> jpeg_area_means(std::span<const uint8_t> file, int width, int height,
                                         uint64_t max_pixels, std::string* error) {
    struct Sums : RowSink {
        int cells_x, cells_y;
        std::optional<AreaSums> sums;
        Sums(int w, int h) : cells_x(w), cells_y(h) {}
        void begin(int w, int h) override {
            // The cell grid can only be built once the decoded size is known.
            sums.emplace(pixel_edges(w), pixel_edges(h), cells_x, cells_y);
        }
        void row(const uint8_t* rgb) override { sums->add_row(rgb); }
    } sink(width, height);
    DecodeRequest request;
    request.max_pixels = max_pixels;
    if (!decode_to(file, request, sink, error)) return std::nullopt;
    return sink.sums->means();
}

std::vector<uint8_t> encode_jpeg(const DecodedPicture& picture, int quality) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo;
    JpegErrors err;
    create_compress(err, cinfo);
    const bool ok = encode_into(picture, quality, cinfo, err, buffer, size);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out;
    if (ok) out.assign(buffer, buffer + size);
    // The library allocates the buffer, and it is freed here whether or not encoding succeeded.
    std::free(buffer);
    return out;
}

}  // namespace platform
