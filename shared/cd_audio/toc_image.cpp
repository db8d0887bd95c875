/*
 * Turns a cdrdao .toc into a playable image. tokens_of splits the text into words, strings,
 * #offsets and braces. TocParser groups the tokens into tracks, each a list of pieces (file runs
 * or silence) with an optional offset to its INDEX 01. open_toc_image then checks each piece's
 * file on disk and sizes runs that have no length from the audio actually present. It lays the
 * pieces end to end as disc sectors, pairing each nonempty piece's disc start with its file entry
 * and placing each track start inside its own pieces. Every failure is returned as text naming the
 * line it concerns.
 */
#include "shared/cd_audio/toc_image.h"

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "shared/text/utf8_path.h"

namespace cd_audio {

namespace {

// 588 samples of 4 bytes each make the 2352 bytes of one audio sector.
constexpr std::int64_t kAudioSectorBytes = 2352;
constexpr std::int64_t kSamplesPerSector = 588;
constexpr std::int64_t kBytesPerSample = 4;  // 16-bit stereo
// A CD holds at most 99:59:74.
constexpr std::int64_t kMaxDiscSectors = 100LL * 60 * 75;

// line is where the token begins; a string that spans lines keeps the line of its opening quote.
struct Token {
    enum Kind { Word, String, Offset, Open, Close } kind;
    std::string text;
    int line;
};

// The .toc's tokens: words, quoted strings (a backslash keeps the next character), #offsets
// and braces; comments run from // to the end of the line.
std::variant<std::vector<Token>, CueError> tokens_of(std::string_view text) {
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < text.size()) {
        const char c = text[i];
        // Newlines are counted here and inside strings, so that every later token reports its true
        // line.
        if (c == '\n') {
            ++line;
            ++i;
        } else if (blank(c)) {
            ++i;
        } else if (text.substr(i, 2) == "//") {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '"') {
            std::string s;
            const int at = line;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // A backslash is dropped and the character after it is kept as is, so \" puts a
                // quote into the string without closing it.
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                if (text[i] == '\n') ++line;
                s += text[i];
            }
            if (i >= text.size()) return CueError{at, "a string is left open"};
            ++i;
            tokens.push_back({Token::String, std::move(s), at});
        } else if (c == '{' || c == '}') {
            tokens.push_back({c == '{' ? Token::Open : Token::Close, std::string(1, c), line});
            ++i;
        } else {
            // A word ends at a blank, a quote, a brace or the start of a comment, so 00:02:00"x"
            // yields a word and then a string.
            size_t end = i;
            while (end < text.size() && !blank(text[end]) && text[end] != '"' && text[end] != '{' &&
                   text[end] != '}' && text.substr(end, 2) != "//")
                ++end;
            // The bool offset counts as 1 in the length, so #1024 becomes an Offset token with the
            // text 1024.
            const bool offset = c == '#';
            tokens.push_back({offset ? Token::Offset : Token::Word,
                              std::string(text.substr(i + (offset ? 1 : 0), end - i - offset)),
                              line});
            i = end;
        }
    }
    return tokens;
}

std::optional<std::int64_t> decimal(std::string_view s) {
    // Capping the number at 12 digits keeps n below 10^12, so it cannot overflow. A sign or any
    // other non-digit makes the text no number.
    if (s.empty() || s.size() > 12) return std::nullopt;
    std::int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A time as samples: mm:ss:ff (frames below 75, seconds below 60) or a count of samples.
std::optional<std::int64_t> samples_of(std::string_view s) {
    // 01:02:03 gives ((1*60+2)*75+3)*588 = 2735964 samples. A bare number counts samples. Two
    // colons are required, and 1:2:3:4 fails because 3:4 is no decimal.
    const size_t a = s.find(':');
    if (a == std::string_view::npos) return decimal(s);
    const size_t b = s.find(':', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    const auto m = decimal(s.substr(0, a));
    const auto sec = decimal(s.substr(a + 1, b - a - 1));
    const auto f = decimal(s.substr(b + 1));
    if (!m || !sec || !f || *sec >= 60 || *f >= 75) return std::nullopt;
    return ((*m * 60 + *sec) * 75 + *f) * kSamplesPerSector;
}

// sector_bytes is how many bytes one sector of that mode takes in its file.
struct TrackMode {
    std::string_view name;
    std::int64_t sector_bytes;
    bool audio;
};
constexpr std::array<TrackMode, 9> kTrackModes = {{
    {"AUDIO", 2352, true},
    {"MODE0", 2336, false},
    {"MODE1", 2048, false},
    {"MODE1_RAW", 2352, false},
    {"MODE2", 2336, false},
    {"MODE2_FORM1", 2048, false},
    {"MODE2_FORM2", 2324, false},
    {"MODE2_FORM_MIX", 2336, false},
    {"MODE2_RAW", 2352, false},
}};
// Subchannel data stored after each sector of a data track.
constexpr std::array<std::string_view, 2> kSubchannelModes = {"RW", "RW_RAW"};
// Added to a data track's sector size when RW or RW_RAW follows its mode: MODE1 RW takes 2048+96 =
// 2144 bytes a sector.
constexpr std::int64_t kSubchannelBytes = 96;

// Words that only describe a track or the disc and place nothing; a word in the second list
// takes the string that follows it.
constexpr std::array<std::string_view, 10> kDescriptionWords = {"CD_DA",
                                                                "CD_ROM",
                                                                "CD_ROM_XA",
                                                                "CD_I",
                                                                "NO",
                                                                "COPY",
                                                                "PRE_EMPHASIS",
                                                                "TWO_CHANNEL_AUDIO",
                                                                "FOUR_CHANNEL_AUDIO",
                                                                "SWAP"};
constexpr std::array<std::string_view, 2> kStringWords = {"ISRC", "CATALOG"};

template <size_t N>
bool one_of(const std::string& word, const std::array<std::string_view, N>& words) {
    for (std::string_view w : words)
        if (word == w) return true;
    return false;
}

// A run of the disc: sectors from a file (audio or a data track's), or silence.
struct Piece {
    // A silence piece has no file, so it always keeps the default audio sector size and a start of
    // zero.
    std::string file;  // as the .toc names it; empty: silence
    bool audio = true;
    bool swap = false;
    std::int64_t byte_offset = 0;         // the #offset
    std::int64_t start_samples = 0;       // an audio file's start
    // A piece without a length takes whatever whole sectors its file holds after its start;
    // open_toc_image works that count out.
    std::optional<std::int64_t> sectors;  // none: to the end of the file
    std::int64_t sector_bytes = kAudioSectorBytes;
    int line = 0;
};

struct TocTrack {
    std::vector<Piece> pieces;
    std::optional<std::int64_t> start;  // sectors from the track's first piece to its INDEX 01
    std::int64_t sector_bytes = kAudioSectorBytes;
    bool audio = true;
    int line = 0;
};

// Reads the tokens in one pass; at_ is the index of the next token still to be read.
class TocParser {
  public:
    explicit TocParser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    std::variant<std::vector<TocTrack>, CueError> parse() {
        std::vector<TocTrack> tracks;
        while (at_ < tokens_.size()) {
            const Token& t = tokens_[at_++];
            // A brace block at the top level, such as a CD_TEXT body, is skipped whole, nested
            // braces included.
            if (t.kind == Token::Open) {
                if (auto e = skip_block(t)) return *e;
                continue;
            }
            if (t.kind != Token::Word) return CueError{t.line, "unexpected \"" + t.text + "\""};
            if (t.text == "TRACK") {
                auto track = track_head(t);
                if (auto* e = std::get_if<CueError>(&track)) return *e;
                tracks.push_back(std::get<TocTrack>(track));
            } else if (one_of(t.text, kDescriptionWords) || t.text == "CD_TEXT") {
                continue;  // a CD_TEXT block's braces are read past as they come
            } else if (one_of(t.text, kStringWords)) {
                // The string after ISRC or CATALOG is optional and is consumed only if it is
                // there.
                if (at_ < tokens_.size() && tokens_[at_].kind == Token::String) ++at_;
            } else if (tracks.empty()) {
                return CueError{t.line, t.text + " before the first TRACK"};
            } else if (auto e = track_line(t, tracks.back())) {
                return *e;
            }
        }
        if (tracks.empty()) return CueError{0, "no TRACK"};
        return tracks;
    }

  private:
    // Called with at_ just past the opening brace; on success at_ stands just past its matching
    // close.
    std::optional<CueError> skip_block(const Token& open) {
        for (int depth = 1; depth > 0; ++at_) {
            if (at_ >= tokens_.size()) return CueError{open.line, "a { is left open"};
            depth += tokens_[at_].kind == Token::Open    ? 1
                     : tokens_[at_].kind == Token::Close ? -1
                                                         : 0;
        }
        return std::nullopt;
    }

    // The pointer points into tokens_, which the parser never changes after construction, so it
    // stays valid.
    const Token* next_word() {
        return at_ < tokens_.size() && tokens_[at_].kind == Token::Word ? &tokens_[at_] : nullptr;
    }

    // Whether the next token is meant as a time (it begins with a digit).
    bool time_follows() {
        const Token* w = next_word();
        return w && !w->text.empty() && w->text[0] >= '0' && w->text[0] <= '9';
    }

    // The next token as samples.
    std::variant<std::int64_t, CueError> take_time(const Token& keyword) {
        if (!time_follows()) return CueError{keyword.line, keyword.text + " needs a time"};
        const Token& w = tokens_[at_++];
        const auto samples = samples_of(w.text);
        if (!samples) return CueError{w.line, w.text + " is no time"};
        return *samples;
    }

    // 00:02:00 gives 150 sectors, and the bare number 588 gives 1. A bare 1000 fails, since 1000
    // samples is not a whole number of sectors.
    std::variant<std::int64_t, CueError> take_sectors(const Token& keyword) {
        auto samples = take_time(keyword);
        if (auto* e = std::get_if<CueError>(&samples)) return *e;
        if (std::get<std::int64_t>(samples) % kSamplesPerSector != 0)
            return CueError{keyword.line, keyword.text + " is no whole number of sectors long"};
        return std::get<std::int64_t>(samples) / kSamplesPerSector;
    }

    // The mode word is consumed before it is checked. An unknown mode ends the parse, so that
    // consumption never matters.
    std::variant<TocTrack, CueError> track_head(const Token& keyword) {
        const Token* mode = next_word();
        if (!mode) return CueError{keyword.line, "TRACK needs a mode"};
        ++at_;
        TocTrack track;
        track.line = keyword.line;
        bool known = false;
        for (const TrackMode& m : kTrackModes)
            if (mode->text == m.name) {
                known = true;
                track.sector_bytes = m.sector_bytes;
                track.audio = m.audio;
            }
        if (!known) return CueError{keyword.line, "track mode " + mode->text + " is unknown"};
        // A subchannel word is taken only if it is the very next word; for an audio track it is
        // refused outright.
        if (const Token* sub = next_word(); sub && one_of(sub->text, kSubchannelModes)) {
            ++at_;
            if (track.audio)
                return CueError{keyword.line, "audio with subchannel data cannot be played"};
            track.sector_bytes += kSubchannelBytes;
        }
        return track;
    }

    // One line inside a track; an error when it cannot be used.
    std::optional<CueError> track_line(const Token& keyword, TocTrack& track) {
        const std::string& k = keyword.text;
        auto silence_piece = [&]() -> std::optional<CueError> {
            auto length = take_sectors(keyword);
            if (auto* e = std::get_if<CueError>(&length)) return *e;
            Piece silence;
            silence.sectors = std::get<std::int64_t>(length);
            silence.line = keyword.line;
            track.pieces.push_back(silence);
            return std::nullopt;
        };
        if (k == "SILENCE") return silence_piece();
        if (k == "ZERO") {
            // Its data and subchannel modes may stand before the length.
            while (next_word() && !time_follows()) ++at_;
            return silence_piece();
        }
        // PREGAP must be the track's first line. It becomes a silence piece, and its length is the
        // offset of INDEX 01, so the track's start falls just after the silence.
        if (k == "PREGAP") {
            if (!track.pieces.empty() || track.start)
                return CueError{keyword.line, "PREGAP after the track's data"};
            if (auto e = silence_piece()) return e;
            track.start = *track.pieces.back().sectors;
            return std::nullopt;
        }
        if (k == "START") {
            if (track.start) return CueError{keyword.line, "a second START or PREGAP"};
            // Without a time, START marks the end of the pieces so far. A file piece with no
            // length counts as zero here, because its length is not known until its file is
            // opened.
            std::int64_t so_far = 0;
            for (const Piece& p : track.pieces) so_far += p.sectors.value_or(0);
            if (time_follows()) {
                auto at = take_sectors(keyword);
                if (auto* e = std::get_if<CueError>(&at)) return *e;
                so_far = std::get<std::int64_t>(at);
            }
            track.start = so_far;
            return std::nullopt;
        }
        // The time is checked for form and then dropped; INDEX places nothing in the layout.
        if (k == "INDEX") {
            auto at = take_sectors(keyword);
            if (auto* e = std::get_if<CueError>(&at)) return *e;
            return std::nullopt;
        }
        // The forms accepted: a quoted name, optionally SWAP, optionally #offset, then a start
        // time (except after DATAFILE), then an optional length.
        if (k == "FILE" || k == "AUDIOFILE" || k == "DATAFILE" || k == "FIFO") {
            if (k == "FIFO") return CueError{keyword.line, "FIFO cannot be played"};
            if (at_ >= tokens_.size() || tokens_[at_].kind != Token::String ||
                tokens_[at_].text.empty())
                return CueError{keyword.line, k + " needs a quoted file name"};
            Piece piece;
            piece.file = tokens_[at_++].text;
            piece.line = keyword.line;
            piece.audio = track.audio;
            piece.sector_bytes = track.sector_bytes;
            if (const Token* w = next_word(); w && w->text == "SWAP") {
                piece.swap = true;
                ++at_;
            }
            if (at_ < tokens_.size() && tokens_[at_].kind == Token::Offset) {
                const auto offset = decimal(tokens_[at_].text);
                if (!offset)
                    return CueError{keyword.line, "#" + tokens_[at_].text + " is no offset"};
                piece.byte_offset = *offset;
                ++at_;
            }
            // A DATAFILE piece reads from its offset alone; start_samples stays 0.
            if (k != "DATAFILE") {
                auto start = take_time(keyword);
                if (auto* e = std::get_if<CueError>(&start)) return *e;
                piece.start_samples = std::get<std::int64_t>(start);
            }
            if (time_follows()) {
                auto length = take_sectors(keyword);
                if (auto* e = std::get_if<CueError>(&length)) return *e;
                piece.sectors = std::get<std::int64_t>(length);
            }
            track.pieces.push_back(std::move(piece));
            return std::nullopt;
        }
        return CueError{keyword.line, k + " is unknown"};
    }

    std::vector<Token> tokens_;
    size_t at_ = 0;
};

// The match ignores case, and a name must hold more than ".wav" itself: "A.WAV" matches, ".wav"
// does not.
bool ends_with_wav(const std::string& name) {
    constexpr std::string_view kWave = ".wav";
    if (name.size() <= kWave.size()) return false;
    for (size_t i = 0; i < kWave.size(); ++i) {
        char c = name[name.size() - kWave.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != kWave[i]) return false;
    }
    return true;
}

}  // namespace

// A string such as "TRACK" is a String token, so only a bare TRACK word counts. Text the tokenizer
// rejects, or text with a NUL byte, is no .toc.
bool looks_like_toc(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return false;
    auto tokens = tokens_of(text);
    if (std::holds_alternative<CueError>(tokens)) return false;
    for (const Token& t : std::get<std::vector<Token>>(tokens))
        if (t.kind == Token::Word && t.text == "TRACK") return true;
    return false;
}

std::variant<CueImage, std::string> open_toc_image(const std::string& toc_path,
                                                   std::string_view toc_text) {
    namespace fs = std::filesystem;
    auto tokens = tokens_of(toc_text);
    if (auto* e = std::get_if<CueError>(&tokens)) return e->text();
    auto parsed = TocParser(std::move(std::get<std::vector<Token>>(tokens))).parse();
    if (auto* e = std::get_if<CueError>(&parsed)) return e->text();

    CueImage image;
    // Relative file names are resolved against the folder that holds the .toc.
    const fs::path folder = text::path_from_utf8(toc_path).parent_path();
    std::int64_t disc_sector = 0;
    int number = 0;
    for (const TocTrack& track : std::get<std::vector<TocTrack>>(parsed)) {
        ++number;
        const std::int64_t track_begin = disc_sector;
        for (const Piece& piece : track.pieces) {
            auto fail = [&](const std::string& why) { return CueError{piece.line, why}.text(); };
            // Silence pieces and data-track pieces keep this entry, with its empty name, so their
            // disc sectors still get an entry in image.files.
            CueImage::Data data{{}, CueFileType::Binary, 0};
            std::int64_t sectors = piece.sectors.value_or(0);
            if (!piece.file.empty()) {
                std::error_code ec;
                const fs::path named = text::path_from_utf8(piece.file);
                const fs::path path = named.is_absolute() ? named : folder / named;
                // Opening a pipe would wait for a writer: only a plain file is opened at all.
                const fs::file_status kind = fs::status(path, ec);
                if (!fs::exists(kind)) return "its file " + piece.file + " is missing";
                if (!fs::is_regular_file(kind))
                    return "its file " + piece.file + " is no plain file";
                const auto size = fs::file_size(path, ec);
                std::ifstream in(path, std::ios::binary);
                if (ec || !in) return "its file " + piece.file + " cannot be read";
                const bool wave = piece.audio && ends_with_wav(piece.file);
                auto span = audio_span(in, std::int64_t(size), wave);
                if (auto* why = std::get_if<std::string>(&span)) return piece.file + " " + *why;
                const AudioSpan audio = std::get<AudioSpan>(span);
                // The first byte used is the #offset plus 4 bytes per start sample: #100 with a
                // start of 00:00:01 gives 100 + 588*4 = 2452.
                const std::int64_t first =
                    piece.byte_offset + piece.start_samples * kBytesPerSample;
                const std::int64_t available = audio.bytes - first;
                if (!piece.sectors) {
                    // A partial last sector is dropped: 5000 bytes after the start give 2 audio
                    // sectors. If the start lies past the data, available is negative and this
                    // fails.
                    sectors = available / piece.sector_bytes;
                    if (sectors <= 0) return fail(piece.file + " holds no sectors after its start");
                } else if (sectors * piece.sector_bytes > available) {
                    return fail("the sectors from " + piece.file + " run past its end");
                }
                // A data track keeps its place and plays as silence.
                if (piece.audio)
                    data = {text::utf8_from_path(path),
                            wave         ? CueFileType::Wave
                            : piece.swap ? CueFileType::Binary
                                         : CueFileType::Motorola,
                            audio.offset + first};
            }
            // A piece with no sectors gets no entry at all, which keeps file_starts and files in
            // step, one entry per index.
            if (sectors <= 0) continue;
            image.disc.file_starts.push_back(std::int32_t(disc_sector));
            image.files.push_back(std::move(data));
            disc_sector += sectors;
            // Checking after every piece keeps disc_sector at 450000 or less, so the int32_t casts
            // at the disc starts and the leadout cannot overflow.
            if (disc_sector > kMaxDiscSectors)
                return std::string("the tracks run past 99:59:74, longer than a CD");
        }
        // A track starts at its INDEX 01 offset past its first piece. For example, a track holding
        // only PREGAP 00:02:00 has start = track_begin + 150 = disc_sector, and it fails.
        const std::int64_t start = track_begin + track.start.value_or(0);
        if (start >= disc_sector)
            return CueError{track.line, "track " + std::to_string(number) + " holds no sectors" +
                                            (track.start ? " after its start" : "")}
                .text();
        image.disc.toc.track_starts.push_back(std::int32_t(start));
    }
    image.disc.toc.leadout = std::int32_t(disc_sector);
    return image;
}

}  // namespace cd_audio
