/*
 * Reads cue sheets in two steps. parse_cue_sheet walks the text line by line and keeps only FILE,
 * TRACK and INDEX. It checks their order and records each index as a file and a sector within that
 * file, knowing nothing of file sizes. lay_out_cue_disc then takes each file's length in sectors
 * and stacks the files end to end. It turns each track's INDEX 01 into an absolute disc sector and
 * refuses any index past its file's end. looks_like_cue_sheet is a much cheaper test that only
 * looks for a line beginning with one of those keywords.
 */
#include "shared/cd_audio/cue_sheet.h"

#include <optional>

namespace cd_audio {

namespace {

// A CD holds at most 99:59:74; the player's time formats carry no more.
constexpr std::int64_t kMaxDiscSectors = 100LL * 60 * 75;

// ASCII-only upper-casing that does not depend on the locale, used so that keywords match in any
// case ("file" matches "FILE").
char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// The words of one line; a word in double quotes may hold blanks.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
        } else if (line[i] == '"') {
            // An unclosed quote runs to the end of the line, and the quote marks are dropped. An
            // empty pair "" gives an empty word, and a word may directly follow the closing quote:
            // "a"b gives a and b.
            const size_t end = line.find('"', i + 1);
            const size_t stop = end == std::string_view::npos ? line.size() : end;
            words.push_back(line.substr(i + 1, stop - i - 1));
            i = stop + 1;
        } else {
            // A bare word ends only at a blank, so a quote inside it stays part of it: ab"c is one
            // word.
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

// A decimal number of at most `digits` digits, nothing else.
std::optional<int> number(std::string_view s, size_t digits) {
    // The digit limit keeps n small (two digits give at most 99), so it cannot overflow. Leading
    // zeros are accepted, so "01" is 1, while signs and blanks are refused.
    if (s.empty() || s.size() > digits) return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// mm:ss:ff as sectors; minutes up to 99, seconds below 60, frames below 75.
std::optional<std::int64_t> cue_time(std::string_view s) {
    // Needs two colons, and the third field runs to the end, so a third colon fails as no number.
    // 03:20:15 gives (3×60 + 20)×75 + 15 = 15,015 sectors.
    const size_t a = s.find(':');
    const size_t b = a == std::string_view::npos ? a : s.find(':', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    const auto m = number(s.substr(0, a), 2);
    const auto sec = number(s.substr(a + 1, b - a - 1), 2);
    const auto f = number(s.substr(b + 1), 2);
    if (!m || !sec || !f || *sec >= 60 || *f >= 75) return std::nullopt;
    return (std::int64_t(*m) * 60 + *sec) * 75 + *f;
}

std::optional<CueFileType> file_type(std::string_view word) {
    if (same_word(word, "BINARY")) return CueFileType::Binary;
    if (same_word(word, "MOTOROLA")) return CueFileType::Motorola;
    if (same_word(word, "WAVE")) return CueFileType::Wave;
    return std::nullopt;
}

// Track modes whose sectors are 2352 bytes, as audio is.
bool full_sector_mode(std::string_view mode) {
    return same_word(mode, "AUDIO") || same_word(mode, "MODE1/2352") ||
           same_word(mode, "MODE2/2352");
}

}  // namespace

// Text holding a NUL byte is refused outright, and a UTF-8 byte-order mark is skipped. The result
// is true at the first line anywhere in the text whose first word is FILE, TRACK or INDEX in any
// case. CR and LF each end a line, so a CRLF pair leaves an empty line between them that holds no
// words.
bool looks_like_cue_sheet(std::string_view text) {
    // The lines that place audio; every sheet has them, and other texts hardly begin so.
    constexpr std::string_view kPlacingWords[] = {"FILE", "TRACK", "INDEX"};
    if (text.find('\0') != std::string_view::npos) return false;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        const auto words = words_of(text.substr(0, end));
        for (std::string_view word : kPlacingWords)
            if (!words.empty() && same_word(words[0], word)) return true;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return false;
}

std::string CueError::text() const {
    return line > 0 ? "line " + std::to_string(line) + ": " + reason : reason;
}

std::variant<CueSheet, CueError> parse_cue_sheet(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    CueSheet sheet;
    int line_number = 0;
    int last_index_number = -1;      // of the open track
    bool track_started = true;       // the open track (if any) has its INDEX 01
    std::int64_t last_in_file = -1;  // the last INDEX in the current file
    std::int64_t last_start = -1;    // the last INDEX 01 in the current file
    bool file_indexed = true;        // the current file (if any) holds an INDEX
    auto fail = [&](std::string reason) { return CueError{line_number, std::move(reason)}; };
    // Reads the last track, so it is only called once a track exists.
    auto unstarted = [&]() {
        return fail("track " + std::to_string(sheet.tracks.back().number) + " has no INDEX 01");
    };

    while (!text.empty()) {
        ++line_number;
        // CR and LF each end a line, but a CRLF pair is taken as one break, so line numbers stay
        // right for CRLF text.
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        if (text.substr(0, 2) == "\r\n")
            text.remove_prefix(2);
        else if (!text.empty())
            text.remove_prefix(1);

        const auto words = words_of(line);
        if (words.empty()) continue;
        const std::string_view keyword = words[0];
        if (same_word(keyword, "FILE")) {
            if (words.size() != 3 || words[1].empty()) return fail("FILE needs a name and a type");
            const auto type = file_type(words[2]);
            if (!type)
                return fail("file type " + std::string(words[2]) +
                            " cannot be played (BINARY, MOTOROLA or WAVE)");
            // A new FILE may only follow a file that received at least one INDEX. The first FILE
            // passes because file_indexed starts true.
            if (!file_indexed) return fail("FILE " + sheet.files.back().name + " has no INDEX");
            sheet.files.push_back({std::string(words[1]), *type});
            // Index times are offsets within their own file, so the time-order checks restart with
            // each FILE.
            last_in_file = last_start = -1;
            file_indexed = false;
        } else if (same_word(keyword, "TRACK")) {
            if (sheet.files.empty()) return fail("TRACK before any FILE");
            if (words.size() != 3) return fail("TRACK needs a number and a mode");
            const auto n = number(words[1], 2);
            // The first track may have any number from 1 to 99, and each later track must be
            // exactly one more than the last.
            if (!n || *n < 1) return fail("track number " + std::string(words[1]) + " is no 1..99");
            if (!sheet.tracks.empty() && *n != sheet.tracks.back().number + 1)
                return fail("track " + std::to_string(*n) + " does not follow track " +
                            std::to_string(sheet.tracks.back().number));
            if (!full_sector_mode(words[2]))
                return fail("track mode " + std::string(words[2]) + " has no 2352-byte sectors");
            // The previous track must have its INDEX 01 before a new track opens. The first TRACK
            // passes because track_started starts true.
            if (!track_started) return unstarted();
            sheet.tracks.push_back({*n, {-1, -1}});
            last_index_number = -1;
            track_started = false;
        } else if (same_word(keyword, "INDEX")) {
            if (sheet.tracks.empty()) return fail("INDEX outside a TRACK");
            if (words.size() != 3) return fail("INDEX needs a number and a time");
            const auto n = number(words[1], 2);
            const auto at = cue_time(words[2]);
            if (!n) return fail("index number " + std::string(words[1]) + " is no 0..99");
            if (!at) return fail("time " + std::string(words[2]) + " is no CD time mm:ss:ff");
            // Index numbers rise strictly within a track. INDEX 00 may come before 01, but 02 and
            // above may not.
            if (*n <= last_index_number) return fail("indexes out of order");
            if (*n > 1 && !track_started)
                return fail("INDEX " + std::string(words[1]) + " before INDEX 01");
            // Times never go back within a file, even across tracks, though an equal time passes
            // this check.
            if (*at < last_in_file) return fail("index time before the one above it");
            const int file = int(sheet.files.size()) - 1;
            if (*n == 1) {
                // Every track holds at least one sector.
                if (*at <= last_start) return fail("track starts where the one before starts");
                sheet.tracks.back().start = {file, *at};
                last_start = *at;
                track_started = true;
            }
            // Every INDEX, not only 01, is kept, so that the layout can check each one lies inside
            // its file.
            sheet.indexes.push_back({file, *at});
            last_in_file = *at;
            last_index_number = *n;
            file_indexed = true;
        }
        // Everything else (REM, TITLE, PERFORMER, FLAGS, PREGAP, ...) says nothing about
        // where the audio lies.
    }
    if (sheet.files.empty()) return CueError{0, "no FILE"};
    if (sheet.tracks.empty()) return CueError{0, "no TRACK"};
    if (!track_started) return unstarted();
    if (!file_indexed) return CueError{0, "FILE " + sheet.files.back().name + " has no INDEX"};
    return sheet;
}

std::variant<CueDisc, CueError> lay_out_cue_disc(const CueSheet& sheet,
                                                 const std::vector<std::int64_t>& file_sectors) {
    // One sector count is needed for each FILE, in sheet order.
    if (file_sectors.size() != sheet.files.size()) return CueError{0, "files missing"};
    CueDisc disc;
    std::int64_t total = 0;
    for (size_t f = 0; f < sheet.files.size(); ++f) {
        // A file with no whole sector is refused, which also keeps file_starts strictly rising for
        // the reader's search.
        if (file_sectors[f] <= 0) return CueError{0, "no audio in " + sheet.files[f].name};
        // Each file starts where the one before it ended. Counts 1000 and 500 give starts 0 and
        // 1000 and a leadout of 1500.
        disc.file_starts.push_back(std::int32_t(total));
        total += file_sectors[f];
        // total is cast to int32 only after it has passed this check, so each start and the
        // leadout are at most 450,000.
        if (total > kMaxDiscSectors)
            return CueError{0, "the data runs past 99:59:74, longer than a CD"};
    }
    // INDEX sectors are file-relative and are compared with that file's length. In a 1000-sector
    // file, an INDEX at 13:20:00 (sector 60,000) is refused.
    for (const CuePlace& at : sheet.indexes)
        if (at.sector >= file_sectors[at.file])
            return CueError{0, "an INDEX lies past the end of " + sheet.files[at.file].name + " (" +
                                   std::to_string(file_sectors[at.file]) + " sectors)"};
    // A track's start is its file's start plus its INDEX 01 offset. A file starting at 1000 with
    // INDEX 01 at 00:02:00 gives 1150.
    for (const CueTrack& t : sheet.tracks)
        disc.toc.track_starts.push_back(disc.file_starts[t.start.file] +
                                        std::int32_t(t.start.sector));
    disc.toc.leadout = std::int32_t(total);
    return disc;
}

}  // namespace cd_audio
