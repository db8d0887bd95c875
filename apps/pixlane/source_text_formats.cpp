/*
 * Writes and reads the PBI and ASM text forms of the board: a tab-indented label line, then one
 * line per row of comma-separated 0 and 1 values, with PBI wrapped in DataSection and
 * EndDataSection. The writers end lines with CR LF, while the readers accept CR, LF or CR LF
 * through LineReader. For each row, read_rows scans forward to the next line that holds its
 * keyword and takes every second character after it.
 */
#include "apps/pixlane/source_text_formats.h"

#include <optional>

namespace pixlane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// What ends a folder in the system's paths: Windows' file dialogs answer with "\", and take
// "/" as well.
#ifdef _WIN32
constexpr const char* kFolderSeparators = "/\\";
#else
constexpr const char* kFolderSeparators = "/";
#endif

void append_rows(std::string& out, const BwPicture& picture, std::string_view row_start) {
    for (int y = 0; y < kPictureHeight; ++y) {
        out += row_start;
        for (int x = 0; x < kPictureWidth; ++x) {
            if (x > 0) out += ',';
            out += picture.at(x, y) ? '1' : '0';
        }
        out += kLineEnd;
    }
}

void append_label(std::string& out, std::string_view label) {
    out += '\t';
    out += label;
    out += ':';
    out += kLineEnd;
}

// Hands out the lines of a text one by one; a line ends at CR, LF or CR LF.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}

    std::optional<std::string_view> next() {
        if (pos_ >= text_.size()) return std::nullopt;
        const size_t end = text_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) {
            std::string_view line = text_.substr(pos_);
            pos_ = text_.size();
            return line;
        }
        std::string_view line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        // CR LF counts as one break. A lone CR or LF also ends a line, so "a\r\rb" yields an empty
        // line between "a" and "b".
        if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        return line;
    }

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

void read_rows(LineReader& lines, std::string_view keyword, BwPicture& picture) {
    for (int y = 0; y < kPictureHeight; ++y) {
        std::optional<std::string_view> line;
        size_t at = std::string_view::npos;
        while ((line = lines.next())) {
            // The keyword may sit anywhere in a line, so leading tabs are passed over. Lines
            // without it are skipped and do not use up a row.
            at = line->find(keyword);
            if (at != std::string_view::npos) break;
        }
        if (!line) return;  // the file ended: this row and the rest stay white
        const size_t start = at + keyword.size();
        for (int x = 0; x < kPictureWidth; ++x) {
            const size_t i = start + 2 * static_cast<size_t>(x);
            // Pixel x is the character at start + 2·x, which steps over the commas; a short line
            // leaves its remaining pixels white. For "db 1,0,1", start is 3 and x = 2 reads index
            // 7, a '1'.
            picture.set(x, y, i < line->size() && (*line)[i] == '1');
        }
    }
}

}  // namespace

std::string label_for_path(std::string_view path) {
    const size_t slash = path.find_last_of(kFolderSeparators);
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find('.');
    // A name without a dot gives an empty label ("bild"), and "bild.tar.gz" gives "bild".
    if (dot == std::string_view::npos) return {};
    return std::string(name.substr(0, dot));
}

std::string write_pbi(const BwPicture& picture, std::string_view label) {
    std::string out = "DataSection";
    out += kLineEnd;
    append_label(out, label);
    append_rows(out, picture, "\t\tData.b ");
    out += "EndDataSection";
    out += kLineEnd;
    return out;
}

std::string write_asm(const BwPicture& picture, std::string_view label) {
    std::string out;
    append_label(out, label);
    append_rows(out, picture, "\t\tdb ");
    return out;
}

BwPicture read_pbi(std::string_view text) {
    BwPicture picture;
    LineReader lines(text);
    std::optional<std::string_view> line;
    while ((line = lines.next()))
        if (line->find("DataSection") != std::string_view::npos) break;
    // Rows are read only after a line containing "DataSection"; without one the picture stays all
    // white.
    if (line) read_rows(lines, "Data.b ", picture);
    return picture;
}

BwPicture read_asm(std::string_view text) {
    BwPicture picture;
    LineReader lines(text);
    // ASM has no header: rows start at the first line containing "db ", so the label line is
    // skipped unless it contains that text too.
    read_rows(lines, "db ", picture);
    return picture;
}

}  // namespace pixlane
