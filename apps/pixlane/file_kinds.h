// The six file kinds of the editor as one table: its menus, their two items, the requesters'
// titles and patterns. Texts are Windows-1252.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pixlane {

enum class FileKind { Bmp, Jpeg, Swr, Raw, Pbi, Asm };

struct FileKindEntry {
    FileKind kind;
    const char* menu;
    const char* load_title;
    const char* save_title;
    // Description, "|", then the masks separated by ";".
    const char* pattern;
};

// In menu-bar order. The "Laden" item of entry i has the identifier 2·i, "Speichern" 2·i + 1.
extern const std::array<FileKindEntry, 6> kFileKinds;

inline constexpr const char* kWindowTitle = "Pixlane v1.00";
inline constexpr const char* kLoadItem = "Laden";
inline constexpr const char* kSaveItem = "Speichern";

inline constexpr int load_item_id(size_t entry) {
    return static_cast<int>(entry) * 2;
}
inline constexpr int save_item_id(size_t entry) {
    return static_cast<int>(entry) * 2 + 1;
}

// The file kind a name stands for by its extension (case-insensitive): .bmp, .jpg, .jpeg,
// .swr, .raw, .pbi, .pb, .inc, .asm. Nothing for other names.
std::optional<FileKind> kind_for_name(std::string_view name);

}  // namespace pixlane
