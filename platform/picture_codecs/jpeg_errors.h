// libjpeg normally ends the program on an error. Ours jumps back to the caller instead, and
// also treats the warnings that mean "data missing" as errors, so a truncated file is not
// shown as a picture padded with grey. A decoder also counts the scans it reads and stops at
// kMaxJpegScans: a file that repeats its scans thousands of times would otherwise keep it
// busy for minutes.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

// After the standard headers: jpeglib.h expects size_t and FILE to be declared.
#include <jerror.h>
#include <jpeglib.h>

namespace platform {

// Real encoders write one scan per component and a dozen or two for progressive files.
inline constexpr int kMaxJpegScans = 100;

struct JpegErrors {
    jpeg_error_mgr base;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Creates a decompressor reporting to `err`; jpeg_destroy_decompress releases it.
void create_decompress(JpegErrors& err, jpeg_decompress_struct& cinfo);
// Creates a compressor reporting to `err`; jpeg_destroy_compress releases it.
void create_compress(JpegErrors& err, jpeg_compress_struct& cinfo);

}  // namespace platform
