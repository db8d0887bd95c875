/*
 * Maps each FileKind to its reader and writer. BMP and JPEG go through the contained picture
 * conversion and the platform encoders; SWR, RAW, PBI and ASM go through their own formats, the
 * two text formats viewing the bytes as text. Paths arrive as UTF-8 and reach the file system as
 * u8 strings. The save label comes from the file name and is recoded to Windows-1252.
 */
#include "apps/pixlane/picture_files.h"

#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_decoding.h"
#include "apps/pixlane/source_text_formats.h"
#include "apps/pixlane/swr_format.h"
#include "platform/os/regular_file.h"
#include "platform/picture_codecs/picture_codecs.h"
#include "shared/text/cp1252.h"

namespace pixlane {
namespace {

constexpr int kJpegQuality = 100;  // the highest on libjpeg's scale

std::string_view as_text(std::span<const uint8_t> bytes) {
    // A view over the same bytes without copying, valid only while `content` lives.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<uint8_t> as_bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

bool write_whole_file(const std::string& path, std::span<const uint8_t> bytes) {
    // Through the platform's file service: paths are UTF-8, which a narrow stream would take
    // in the system's code page on Windows and miss every name with other letters.
    return platform::replace_regular_file(path, {bytes.begin(), bytes.end()});
}

std::filesystem::path file_system_path(const std::string& path) {
    // Building from a u8string makes std::filesystem read the bytes as UTF-8 rather than in the
    // narrow code page.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string file_name(const std::string& path) {
    const std::u8string name = file_system_path(path).filename().u8string();
    return std::string(name.begin(), name.end());
}

std::optional<BwPicture> load_picture(FileKind kind, std::span<const uint8_t> content,
                                      std::string* error, const BlackAndWhite& how) {
    switch (kind) {
        case FileKind::Bmp:
        case FileKind::Jpeg:
            // Both kinds take any sniffed picture kind, so a .bmp holding a PNG loads too, and
            // both decode in a child process.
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
    // Reached only for a value outside the six enumerators.
    return std::nullopt;
}

std::vector<uint8_t> save_picture(FileKind kind, const BwPicture& picture, std::string_view label,
                                  bool* ok) {
    // `ok` stays true for every kind except JPEG, which turns it false when the encoder returns no
    // bytes.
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
    // file_name has already removed the folder by the system's rules, so label_for_path sees only
    // the name. The label is then recoded to match the Windows-1252 text formats.
    return text::utf8_to_cp1252(label_for_path(file_name(path)));
}

}  // namespace pixlane
