/*
 * Converts between a file's bytes and the editor's LF-only text. The file's own ending is detected
 * once so that saving can restore it.
 */
#include "apps/quillon/line_endings.h"

namespace quillon {

LineEnding line_ending_of(std::string_view bytes) {
    const size_t at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos) return LineEnding::CrLf;
    if (bytes[at] == '\n') return LineEnding::Lf;
    // "a\r\nb" gives at = 1 with '\n' next, so CrLf; "a\r" ends at the CR, so Cr.
    return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? LineEnding::CrLf : LineEnding::Cr;
}

std::string editor_lines(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            text += bytes[i];
            continue;
        }
        text += '\n';
        // Skipping the LF after a CR keeps CR LF as one break: "a\r\r\nb" becomes "a\n\nb".
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    }
    return text;
}

std::string file_lines(std::string_view text, LineEnding ending) {
    const std::string_view line_end = ending == LineEnding::CrLf ? "\r\n"
                                      : ending == LineEnding::Cr ? "\r"
                                                                 : "\n";
    std::string bytes;
    bytes.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') {
            // Every break gets the same ending, so a file with mixed endings is saved uniform.
            bytes += line_end;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

}  // namespace quillon
