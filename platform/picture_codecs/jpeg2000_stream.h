// What the JPEG 2000 decoder and encoder share of OpenJPEG: a file in memory as the
// library's stream, the library's objects owned, its messages kept or dropped, and the
// number of threads it may use.
#pragma once

#include <openjpeg.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::jpeg2000 {

// A file in memory as an OpenJPEG stream, for reading or for writing.
struct MemoryStream {
    std::span<const uint8_t> in;
    std::vector<uint8_t>* out = nullptr;
    size_t pos = 0;
};

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecDeleter>;
using Stream = std::unique_ptr<opj_stream_t, StreamDeleter>;
using Image = std::unique_ptr<opj_image_t, ImageDeleter>;

// `memory` as the library's stream, for reading (`input`) or writing; it must outlive the
// stream.
Stream make_stream(MemoryStream& memory, bool input);

// Message handlers: one that drops the message, one that keeps the first in a std::string.
void quiet(const char*, void*);
void keep_first_error(const char* message, void* user);

// The threads the library may decode or encode with.
int worker_threads();

}  // namespace platform::jpeg2000
