#include "shared/cd_audio/toc_files.h"

#include <array>

namespace cd_audio {

namespace {
// The keywords that name a file of audio or data, each followed by its quoted name.
constexpr std::array<std::string_view, 3> kFileKeywords = {"FILE", "AUDIOFILE", "DATAFILE"};

// Where the string opened by the quote at `open` ends (its closing quote); a backslash keeps
// the next character in the string. npos when it is left open.
size_t string_end(std::string_view text, size_t open) {
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return std::string_view::npos;
}

bool word_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

std::vector<std::string> toc_data_files(std::string_view text) {
    std::vector<std::string> files;
    size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, 2) == "//") {  // a comment runs to the end of its line
            const size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (text[i] == '"') {  // a string is no keyword, whatever it holds
            const size_t end = string_end(text, i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (word_character(text[i])) {
            size_t end = i;
            while (end < text.size() && word_character(text[end])) ++end;
            const std::string_view word = text.substr(i, end - i);
            i = end;
            bool names_file = false;
            for (std::string_view k : kFileKeywords) names_file = names_file || word == k;
            if (!names_file) continue;
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
            if (i >= text.size() || text[i] != '"') continue;
            const size_t close = string_end(text, i);
            if (close == std::string_view::npos) break;
            files.emplace_back(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            ++i;
        }
    }
    return files;
}

}  // namespace cd_audio
