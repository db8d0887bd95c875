/*
 * encode_into writes the region's coefficients into a small JPEG held in memory, and decode_into
 * decodes that file row by row to the caller. decode_region runs them in order and owns the
 * compressor, the decompressor and the buffer, releasing all of them whether or not either step
 * failed.
 */
#include "platform/picture_codecs/jpeg_region_decode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace platform {
namespace {

// The parts that may jump back; what outlives a jump belongs to the caller.
bool encode_into(jpeg_decompress_struct& source, const std::function<JBLOCKROW(int, int)>& blocks,
                 const McuRegion& region, jpeg_compress_struct& cinfo, JpegErrors& err,
                 unsigned char*& buffer, unsigned long& size) {
    // A libjpeg error lands here and returns false; `buffer` and `size` are references, so
    // decode_region can still free what jpeg_mem_dest allocated.
    if (setjmp(err.jump)) return false;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    // This copies the source's sampling factors, quantisation tables and colour space, and also
    // its size, which the next lines replace with the region's.
    jpeg_copy_critical_parameters(&source, &cinfo);
    const int mcu_w = source.max_h_samp_factor * DCTSIZE,
              mcu_h = source.max_v_samp_factor * DCTSIZE;
    // The last MCU column may pass the picture's edge and is clipped: with 2×2 sampling mcu_w is
    // 16, so x0 = 2, x1 = 5 and a 70-pixel picture give min(70, 80) − 32 = 38.
    cinfo.image_width = std::min<JDIMENSION>(source.image_width, region.x1 * mcu_w) -
                        static_cast<JDIMENSION>(region.x0 * mcu_w);
    cinfo.image_height = std::min<JDIMENSION>(source.image_height, region.y1 * mcu_h) -
                         static_cast<JDIMENSION>(region.y0 * mcu_h);
    // Sizes are in blocks: MCUs times the component's sampling factor in that direction.
    jvirt_barray_ptr arrays[MAX_COMPONENTS];
    for (int c = 0; c < source.num_components; ++c) {
        const jpeg_component_info& comp = source.comp_info[c];
        arrays[c] = cinfo.mem->request_virt_barray(
            reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, FALSE,
            static_cast<JDIMENSION>((region.x1 - region.x0) * comp.h_samp_factor),
            static_cast<JDIMENSION>((region.y1 - region.y0) * comp.v_samp_factor),
            static_cast<JDIMENSION>(comp.v_samp_factor));
    }
    // The arrays are filled only after this call, and the file itself is written at
    // jpeg_finish_compress.
    jpeg_write_coefficients(&cinfo, arrays);
    for (int c = 0; c < source.num_components; ++c) {
        const jpeg_component_info& comp = source.comp_info[c];
        const int width = (region.x1 - region.x0) * comp.h_samp_factor;
        const int rows = (region.y1 - region.y0) * comp.v_samp_factor;
        for (int r = 0; r < rows; ++r) {
            JBLOCKARRAY target =
                cinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c],
                                              static_cast<JDIMENSION>(r), 1, TRUE);
            // One block row, starting at the region's first MCU column scaled to the component's
            // blocks.
            std::memcpy(
                target[0],
                blocks(c, region.y0 * comp.v_samp_factor + r) + region.x0 * comp.h_samp_factor,
                static_cast<size_t>(width) * sizeof(JBLOCK));
        }
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

bool decode_into(std::span<const uint8_t> file, J_COLOR_SPACE colour, int x, int y,
                 const std::function<void(int, int, int, const uint8_t*)>& on_row,
                 jpeg_decompress_struct& cinfo, JpegErrors& err, std::vector<uint8_t>& line) {
    if (setjmp(err.jump)) return false;
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.jpeg_color_space = colour;  // as the full decode reads it, whatever the markers say
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // Three bytes per pixel, since the output is RGB.
    line.resize(static_cast<size_t>(cinfo.output_width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int row = static_cast<int>(cinfo.output_scanline);
        JSAMPROW target = line.data();
        jpeg_read_scanlines(&cinfo, &target, 1);
        // Rows of the small picture are counted from its top, so the region's origin turns them
        // into picture coordinates.
        on_row(y + row, x, static_cast<int>(cinfo.output_width), line.data());
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

bool decode_region(jpeg_decompress_struct& source, const std::function<JBLOCKROW(int, int)>& blocks,
                   const McuRegion& region,
                   const std::function<void(int, int, int, const uint8_t*)>& on_row) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct writer;
    JpegErrors write_err;
    create_compress(write_err, writer);
    bool ok = encode_into(source, blocks, region, writer, write_err, buffer, size);
    // This happens on both paths, because the writer must be released even after a jump.
    jpeg_destroy_compress(&writer);
    if (ok) {
        std::vector<uint8_t> line;
        jpeg_decompress_struct reader;
        JpegErrors read_err;
        create_decompress(read_err, reader);
        // Pixel origin of the region: the first MCU column and row times the MCU size.
        ok = decode_into(std::span<const uint8_t>(buffer, size), source.jpeg_color_space,
                         region.x0 * source.max_h_samp_factor * DCTSIZE,
                         region.y0 * source.max_v_samp_factor * DCTSIZE, on_row, reader, read_err,
                         line);
        jpeg_destroy_decompress(&reader);
    }
    // libjpeg's memory destination allocates the buffer, which stays null when encoding failed
    // before it was set.
    std::free(buffer);
    return ok;
}

}  // namespace platform
