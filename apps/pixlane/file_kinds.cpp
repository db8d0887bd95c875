/*
 * Holds the six file-kind entries in menu-bar order, whose index gives each menu's pair of item
 * identifiers, and maps a file name to a kind by its extension. kind_for_name looks only after the
 * last slash, folds the extension to lower case and compares it with a fixed list, where several
 * extensions may share one kind.
 */
#include "apps/pixlane/file_kinds.h"

#include <string>

namespace pixlane {

// "\xF6" is ö and "\xE4" is ä in Windows-1252.
const std::array<FileKindEntry, 6> kFileKinds = {{
    {FileKind::Bmp, "BMP-Bilder",
     "BMP-Bild zum \xF6"
     "ffnen ausw\xE4hlen",
     "BMP-Bild zum speichern ausw\xE4hlen", "Bitmap-Bilder|*.bmp"},
    {FileKind::Jpeg, "JPEG-Bilder",
     "JPG-Bild zum \xF6"
     "ffnen ausw\xE4hlen",
     "JPG-Bild zum speichern ausw\xE4hlen", "JPEG-Bilder|*.jpg"},
    {FileKind::Swr, "SWR-Bilder",
     "SWR-Bild zum \xF6"
     "ffnen ausw\xE4hlen",
     "SWR-Bild zum speichern ausw\xE4hlen", "SwartzWeissRaw-Bilder|*.swr"},
    {FileKind::Raw, "RAW-Bilder",
     "RAW-Bild zum \xF6"
     "ffnen ausw\xE4hlen",
     "RAW-Bild zum speichern ausw\xE4hlen", "Raw-Bilder|*.*"},
    {FileKind::Pbi, "PBI-Bilder",
     "PBI-Bild zum \xF6"
     "ffnen ausw\xE4hlen",
     "PBI-Bild zum speichern ausw\xE4hlen", "PureBasicInclude-Bilder|*.pbi;*.pb"},
    {FileKind::Asm, "ASM-Bilder",
     "ASM-Bild zum \xF6"
     "ffnen ausw\xE4hlen",
     "ASM-Bild zum speichern ausw\xE4hlen", "FlatAssemblerInclude-Bilder|*.inc;*.asm"},
}};

std::optional<FileKind> kind_for_name(std::string_view name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder, as in "a.dir/bild", so that name has no
    // kind. A name ending in "." gives an empty extension, which matches no entry.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string ext(name.substr(dot + 1));
    // Only ASCII letters are folded, so "JPEG" becomes "jpeg" while the other bytes of a UTF-8
    // name stay as they are.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    struct Extension {
        const char* ext;
        FileKind kind;
    };
    static constexpr Extension kExtensions[] = {
        {"bmp", FileKind::Bmp}, {"jpg", FileKind::Jpeg}, {"jpeg", FileKind::Jpeg},
        {"swr", FileKind::Swr}, {"raw", FileKind::Raw},  {"pbi", FileKind::Pbi},
        {"pb", FileKind::Pbi},  {"inc", FileKind::Asm},  {"asm", FileKind::Asm},
    };
    for (const Extension& e : kExtensions)
        if (ext == e.ext) return e.kind;
    return std::nullopt;
}

}  // namespace pixlane
