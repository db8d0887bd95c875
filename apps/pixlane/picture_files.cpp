#include "apps/pixlane/picture_files.h"

#include <filesystem>
#include <fstream>

#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_decoding.h"
#include "apps/pixlane/source_text_formats.h"
#include "apps/pixlane/swr_format.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "shared/text/cp1252.h"

namespace pixlane {
namespace {

constexpr int kJpegQuality = 100;  // the highest on libjpeg's scale

std::string_view as_text(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<uint8_t> as_bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

std::optional<std::vector<uint8_t>> read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // istream::read turns read errors (a folder, a vanished device) into the bad state;
    // reading through stream iterators would let them escape as exceptions.
    std::vector<uint8_t> bytes;
    // One read into a buffer of the file's size (pictures are megabytes: growing the buffer
    // chunk by chunk cost more than decoding their headers), then whatever follows, for files
    // whose size is not known in advance or that grow while read.
    std::error_code no_size;
    const auto size = std::filesystem::file_size(path, no_size);
    if (!no_size && size > 0 && size < (uint64_t{1} << 32)) {
        bytes.resize(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        bytes.resize(static_cast<size_t>(in.gcount()));
    }
    char chunk[64 * 1024];
    while (in.read(chunk, sizeof chunk), in.gcount() > 0)
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool write_whole_file(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

std::optional<BwPicture> load_picture(FileKind kind, std::span<const uint8_t> content,
                                      std::string* error, const BlackAndWhite& how) {
    switch (kind) {
        case FileKind::Bmp:
        case FileKind::Jpeg:
            return convert_picture_contained(content, error, how);
        case FileKind::Swr:
            return read_swr(content);
        case FileKind::Raw:
            return read_raw(content);
        case FileKind::Pbi:
            return read_pbi(as_text(content));
        case FileKind::Asm:
            return read_asm(as_text(content));
    }
    return std::nullopt;
}

std::vector<uint8_t> save_picture(FileKind kind, const BwPicture& picture, std::string_view label,
                                  bool* ok) {
    if (ok) *ok = true;
    switch (kind) {
        case FileKind::Bmp:
            return write_bmp(to_rgb(picture));
        case FileKind::Jpeg: {
            const RgbImage rgb = to_rgb(picture);
            std::vector<uint8_t> jpeg =
                platform::encode_jpeg({rgb.width, rgb.height, rgb.rgb}, kJpegQuality);
            if (ok) *ok = !jpeg.empty();
            return jpeg;
        }
        case FileKind::Swr:
            return write_swr(picture);
        case FileKind::Raw:
            return write_raw(picture);
        case FileKind::Pbi:
            return as_bytes(write_pbi(picture, label));
        case FileKind::Asm:
            return as_bytes(write_asm(picture, label));
    }
    return {};
}

std::string label_for_save(const std::string& path) {
    return text::utf8_to_cp1252(label_for_path(path));
}

}  // namespace pixlane
