#include "apps/pixlane/editor.h"

#include "apps/pixlane/picture_files.h"
#include "platform/os/regular_file.h"
#include "shared/text/cp1252.h"

namespace pixlane {

std::string unreadable_file_text(const std::string& path) {
    return "Die Datei \"" + text::utf8_to_cp1252(path) +
           "\" konnte nicht gelesen werden.\r\nSie ist kein lesbares BMP-, JPEG- oder "
           "JPEG-2000-Bild. Das bisherige Bild bleibt erhalten.";
}

std::string no_picture_text() {
    return "Es ist noch kein Bild geladen, daher kann nichts gespeichert werden.\r\n"
           "Bitte zuerst ein Bild laden.";
}

void Editor::run_item(int id) {
    if (id < 0 || id >= static_cast<int>(kFileKinds.size()) * 2) return;
    const FileKindEntry& entry = kFileKinds[id / 2];
    if (id % 2 == 0) {
        load(entry);
    } else {
        save(entry);
    }
}

void Editor::load(const FileKindEntry& entry) {
    const std::optional<std::string> path = ports_.ask_open(entry.load_title, entry.pattern);
    if (!path) return;
    // SWR, RAW, PBI and ASM read a file that cannot be opened as empty.
    const std::vector<uint8_t> content =
        platform::read_regular_file(*path, kMaxPictureFileBytes).bytes;
    std::optional<BwPicture> picture = load_picture(entry.kind, content);
    if (!picture) {
        ports_.show_error(kErrorCaption, unreadable_file_text(*path));
        return;
    }
    working_ = *picture;
    ports_.show_picture(enlarge(*working_, kDisplayScale));
}

void Editor::save(const FileKindEntry& entry) {
    // Checked before the requester: asking for a name that will not be used helps no one.
    if (!working_) {
        ports_.show_error(kErrorCaption, no_picture_text());
        return;
    }
    const std::optional<std::string> path = ports_.ask_save(entry.save_title, entry.pattern);
    if (!path) return;
    // Write failures go unreported here, as the editor always did.
    write_whole_file(*path, save_picture(entry.kind, *working_, label_for_save(*path)));
}

}  // namespace pixlane
