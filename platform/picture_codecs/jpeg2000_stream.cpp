/*
 * Connects an in-memory buffer to OpenJPEG's stream callbacks. make_stream registers a read
 * callback (input) or a write callback (output), plus skip and seek; all of them share the
 * MemoryStream's `pos` as the cursor. Input reads from `in`, while output writes into the vector
 * `out` points at. The file also provides message handlers that drop messages or keep only the
 * first error, and a worker thread count between 1 and 4.
 */
#include "platform/picture_codecs/jpeg2000_stream.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace platform::jpeg2000 {
namespace {

OPJ_SIZE_T stream_read(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    // Returning (OPJ_SIZE_T)-1 signals the end of the stream to the library.
    if (s->pos >= s->in.size()) return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min<size_t>(count, s->in.size() - s->pos);
    std::memcpy(buffer, s->in.data() + s->pos, n);
    s->pos += n;
    return n;
}

OPJ_SIZE_T stream_write(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    // A write may follow a seek back, so the vector only grows when the write reaches past its
    // end; otherwise the write overwrites bytes in place.
    if (s->out->size() < s->pos + count) s->out->resize(s->pos + count);
    std::memcpy(s->out->data() + s->pos, buffer, count);
    s->pos += count;
    return count;
}

size_t stream_size(const MemoryStream& s) {
    return s.out ? s.out->size() : s.in.size();
}

OPJ_OFF_T stream_skip(OPJ_OFF_T count, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    const auto target = static_cast<OPJ_OFF_T>(s->pos) + count;
    if (target < 0) return -1;
    // For output, a skip past the end is allowed; the next write's resize value-initializes the
    // gap with zeros.
    if (!s->out && static_cast<size_t>(target) > s->in.size()) {
        // Reading past the end: stop there so that the next read reports the end.
        s->pos = s->in.size();
        return count;
    }
    s->pos = static_cast<size_t>(target);
    return count;
}

OPJ_BOOL stream_seek(OPJ_OFF_T target, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    // For input, seeking beyond the data fails; for output, any non-negative target is accepted.
    if (target < 0 || (!s->out && static_cast<size_t>(target) > stream_size(*s))) return OPJ_FALSE;
    s->pos = static_cast<size_t>(target);
    return OPJ_TRUE;
}

}  // namespace

Stream make_stream(MemoryStream& memory, bool input) {
    Stream stream(opj_stream_create(64 * 1024, input ? OPJ_TRUE : OPJ_FALSE));
    if (!stream) return stream;
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    if (input) {
        // Gives the library the total input length.
        opj_stream_set_user_data_length(stream.get(), memory.in.size());
        opj_stream_set_read_function(stream.get(), stream_read);
    } else {
        opj_stream_set_write_function(stream.get(), stream_write);
    }
    opj_stream_set_skip_function(stream.get(), stream_skip);
    opj_stream_set_seek_function(stream.get(), stream_seek);
    return stream;
}

void quiet(const char*, void*) {}
void keep_first_error(const char* message, void* user) {
    auto* error = static_cast<std::string*>(user);
    // Only the first message is stored, with trailing newlines stripped; later messages are
    // ignored.
    if (error->empty()) {
        *error = message;
        while (!error->empty() && error->back() == '\n') error->pop_back();
    }
}

int worker_threads() {
    // hardware_concurrency may return 0, so the clamp keeps the count at least 1, and it caps it
    // at 4.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

}  // namespace platform::jpeg2000
