/*
 * Each libjpeg object gets handlers that write the failure into `message` and longjmp to `jump`,
 * so every caller must setjmp(err.jump) before any libjpeg call that can fail. install fills the
 * handlers, and create_decompress or create_compress links them to the object; only a decompressor
 * also gets the scan counting.
 */
#include "platform/picture_codecs/jpeg_errors.h"

namespace platform {
namespace {

// The cast holds because `base` is the first member of JpegErrors, so cinfo->err points at the
// whole struct.
[[noreturn]] void on_error(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrors*>(cinfo->err);
    err->base.format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
    // Negative levels are warnings; the others are traces and are dropped.
    if (level >= 0) return;  // trace messages
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC)
        on_error(cinfo);
    // Any other warning is only counted and decoding goes on.
    ++cinfo->err->num_warnings;
}

void on_progress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* err = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
        std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(err->jump, 1);
    }
}

void install(JpegErrors& err) {
    jpeg_std_error(&err.base);
    err.base.error_exit = on_error;
    err.base.emit_message = on_message;
    // A no-op, so nothing reaches standard error.
    err.base.output_message = [](j_common_ptr) {};
    err.message[0] = '\0';
    err.progress = {};
    err.progress.progress_monitor = on_progress;
}

}  // namespace

void create_decompress(JpegErrors& err, jpeg_decompress_struct& cinfo) {
    install(err);
    cinfo.err = &err.base;
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &err.progress;  // set after creation, which clears the struct
}

void create_compress(JpegErrors& err, jpeg_compress_struct& cinfo) {
    install(err);
    cinfo.err = &err.base;
    jpeg_create_compress(&cinfo);
}

}  // namespace platform
