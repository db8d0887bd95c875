/*
 * Judges a file named as a disc image and reads the image of a sheet. The kind comes from the
 * name's ending alone. The file is read through read_regular_file with a size cap, and a failed
 * read becomes a worded reason. check_disc_image and read_disc_image both open the sheet through
 * image_of_sheet, but only check_disc_image first tests that the text looks like its kind.
 */
#include "platform/cd_audio/disc_image_check.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/os/regular_file.h"
#include "shared/cd_audio/cue_sheet.h"
#include "shared/cd_audio/toc_image.h"

namespace platform::cd {

namespace {

enum class ImageKind { CueSheet, Toc, Other };

ImageKind kind_of(std::string_view path) {
    // Only the path's characters are lowered, so each suffix must be written in lower case. A name
    // no longer than the suffix, ".cue" alone, does not count.
    auto ends = [&](std::string_view suffix) {
        if (path.size() <= suffix.size()) return false;
        return std::equal(suffix.begin(), suffix.end(), path.end() - suffix.size(),
                          [](char s, char p) { return s == std::tolower((unsigned char)p); });
    };
    if (ends(".cue")) return ImageKind::CueSheet;
    if (ends(".toc")) return ImageKind::Toc;
    return ImageKind::Other;
}

// The reasons follow the file's name in a sentence, so each starts with a verb and has no capital
// letter.
constexpr std::string_view kNoImage = "is not a disc image this player reads";

ImageCheck no_image(std::string_view detail) {
    return {ImageVerdict::NoImage, std::string(kNoImage) + " (" + std::string(detail) + ")"};
}

// Why a file could not be read, or nothing when it was.
std::string unread_reason(ReadStatus status) {
    // Read maps to an empty string. Every other status gives a reason that follows the file's
    // name.
    switch (status) {
        case ReadStatus::Read:
            return {};
        case ReadStatus::NotFound:
            return "does not exist";
        case ReadStatus::Folder:
            return "is a folder";
        case ReadStatus::NotRegular:
            return "is no plain file (a pipe, a device or a socket)";
        case ReadStatus::TooLarge:
            return std::string(kNoImage) + " (too large for a cue sheet)";
        case ReadStatus::NoPermission:
            return "cannot be read (no permission)";
        case ReadStatus::Unreadable:
            return "cannot be read (the system failed to read it)";
    }
    // Reached only for a value outside the enumerators; it gives an empty reason.
    return {};
}

std::string_view as_text(const FileContents& file) {
    // A view over the file's own bytes, nothing copied, so it must not outlive the FileContents.
    return {reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()};
}

// The image of a sheet whose text has been read; the error says why it cannot be played.
std::variant<cd_audio::CueImage, std::string> image_of_sheet(ImageKind kind,
                                                             const std::string& path,
                                                             std::string_view text) {
    // Every kind but Toc goes to the cue reader. read_disc_image does not screen out Other.
    auto image = kind == ImageKind::Toc ? cd_audio::open_toc_image(path, text)
                                        : cd_audio::open_cue_image(path, text);
    // The reader's error is prefixed, giving a reason such as "cannot be played: " followed by the
    // reader's words.
    if (auto* why = std::get_if<std::string>(&image)) return "cannot be played: " + *why;
    return image;
}

}  // namespace

std::variant<cd_audio::CueImage, std::string> read_disc_image(const std::string& path) {
    const FileContents sheet = read_regular_file(path, cd_audio::kLargestSheet);
    // The sheet is read under the cap before its kind counts, so a missing or oversized file is
    // reported before a wrong ending.
    if (!sheet) return unread_reason(sheet.status);
    return image_of_sheet(kind_of(path), path, as_text(sheet));
}

ImageCheck check_disc_image(const std::string& path) {
    const ImageKind kind = kind_of(path);
    // Anything but a sheet is read no further than its first byte: only whether it is there
    // and a plain file counts.
    const FileContents file = kind == ImageKind::Other
                                  ? read_regular_file(path, 0, OverCap::KeepFirst)
                                  : read_regular_file(path, cd_audio::kLargestSheet);
    if (!file) return {ImageVerdict::NoImage, unread_reason(file.status)};
    // The kind is rejected only after the file proves to be there and a plain file, so a missing
    // file reads "does not exist" rather than this.
    if (kind == ImageKind::Other) return no_image("only .cue sheets and .toc files are");
    const bool sheet = kind == ImageKind::Toc ? cd_audio::looks_like_toc(as_text(file))
                                              : cd_audio::looks_like_cue_sheet(as_text(file));
    // The text test runs before the full open, so a file that is no sheet at all gets NoImage, not
    // NotPlayable.
    if (!sheet) return no_image(kind == ImageKind::Toc ? "no .toc" : "no cue sheet");
    auto image = image_of_sheet(kind, path, as_text(file));
    if (auto* why = std::get_if<std::string>(&image)) return {ImageVerdict::NotPlayable, *why};
    // The default ImageCheck is Playable with an empty reason.
    return {};
}

}  // namespace platform::cd
