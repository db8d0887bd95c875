// libjpeg normally ends the program on an error. Ours jumps back to the caller instead, and
// also treats the warnings that mean "data missing" as errors, so a truncated file is not
// shown as a picture padded with grey.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/picture_codecs/picture_codecs.h"

// After the standard headers: jpeglib.h expects size_t and FILE to be declared.
#include <jerror.h>
#include <jpeglib.h>

namespace platform {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->base.format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC)
        on_error(cinfo);
    ++cinfo->err->num_warnings;
}

void install(ErrorManager& err) {
    jpeg_std_error(&err.base);
    err.base.error_exit = on_error;
    err.base.emit_message = on_message;
    err.base.output_message = [](j_common_ptr) {};
    err.message[0] = '\0';
}

// Adobe writes CMYK inverted: 255 is no ink.
void cmyk_to_rgb(const uint8_t* cmyk, uint8_t* rgb, int pixels) {
    for (int i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        const unsigned k = cmyk[3];
        rgb[0] = static_cast<uint8_t>(cmyk[0] * k / 255);
        rgb[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
        rgb[2] = static_cast<uint8_t>(cmyk[2] * k / 255);
    }
}

// The part that may jump back. What outlives a jump (the picture, the buffers) belongs to
// the caller and is reached only through references, so its value stays well defined.
bool decode_into(std::span<const uint8_t> file, const DecodeRequest& request,
                 jpeg_decompress_struct& cinfo, ErrorManager& err, DecodedPicture& out,
                 std::vector<uint8_t>& line) {
    if (setjmp(err.jump)) return false;
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > request.max_pixels) {
        std::snprintf(err.message, sizeof err.message, "picture too large");
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    for (unsigned denom : {8u, 4u, 2u}) {
        if ((cinfo.image_width + denom - 1) / denom >= static_cast<unsigned>(request.min_width) &&
            (cinfo.image_height + denom - 1) / denom >= static_cast<unsigned>(request.min_height)) {
            cinfo.scale_denom = denom;
            break;
        }
    }
    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    line.resize(static_cast<size_t>(out.width) * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* row = out.rgb.data() + static_cast<size_t>(cinfo.output_scanline) * out.width * 3;
        JSAMPROW target = cmyk ? line.data() : row;
        jpeg_read_scanlines(&cinfo, &target, 1);
        if (cmyk) cmyk_to_rgb(line.data(), row, out.width);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

bool encode_into(const DecodedPicture& picture, int quality, jpeg_compress_struct& cinfo,
                 ErrorManager& err, unsigned char*& buffer, unsigned long& size) {
    if (setjmp(err.jump)) return false;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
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
    DecodedPicture out;
    std::vector<uint8_t> line;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    install(err);
    cinfo.err = &err.base;
    jpeg_create_decompress(&cinfo);
    const bool ok = decode_into(file, request, cinfo, err, out, line);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        if (error) *error = err.message;
        return std::nullopt;
    }
    return out;
}

std::vector<uint8_t> encode_jpeg(const DecodedPicture& picture, int quality) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct cinfo;
    ErrorManager err;
    install(err);
    cinfo.err = &err.base;
    jpeg_create_compress(&cinfo);
    const bool ok = encode_into(picture, quality, cinfo, err, buffer, size);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out;
    if (ok) out.assign(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace platform
