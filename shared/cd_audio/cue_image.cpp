/*
 * Turns a cue sheet into a playable image and reads sectors back from it. open_cue_image parses
 * the sheet and resolves each FILE against the sheet's folder. It measures where the file's audio
 * lies (the whole file, or a WAVE data chunk) and turns that into whole 2352-byte sectors, which
 * lay_out_cue_disc stacks end to end into one disc. CueImageReader maps a disc sector to its file
 * through file_starts. It reads from a stream that it opens lazily for each file and keeps open
 * for later reads.
 */
#include "shared/cd_audio/cue_image.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "shared/text/utf8_path.h"

namespace cd_audio {

namespace {

// One CD-DA sector: 588 stereo frames of two 16-bit samples, 588×2×2 = 2352 bytes.
constexpr std::int64_t kSectorBytes = 2352;

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// The PCM data of a RIFF WAVE file, which must hold CD audio: 44.1 kHz, 16 bits, 2 channels.
std::variant<AudioSpan, std::string> wave_data(std::ifstream& in, std::int64_t file_size) {
    // The 12-byte RIFF header is "RIFF", a 4-byte size that is not used, then "WAVE".
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::string("is no RIFF WAVE file");
    bool format_ok = false;
    std::int64_t at = 12;
    // Walks the chunks from offset 12 by their own declared sizes, until a chunk header no longer
    // fits in the file or cannot be read.
    while (at + 8 <= file_size) {
        unsigned char chunk[8];
        in.seekg(at);
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) break;
        const std::int64_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16))
                return std::string("has a broken format chunk");
            const unsigned tag = le16(fmt);
            // Accepts tag 1 or 0xFFFE, 2 channels, 44100 Hz and 16 bits per sample. The byte-rate
            // and block-align fields between them are not checked.
            format_ok = (tag == 1 || tag == 0xFFFE) && le16(fmt + 2) == 2 &&
                        le32(fmt + 4) == 44100 && le16(fmt + 14) == 16;
            if (!format_ok) return std::string("is no 44.1 kHz 16-bit stereo PCM audio");
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk met before any fmt chunk is refused, not skipped, because its sample
            // layout would be unknown.
            if (!format_ok) return std::string("has its data before its format");
            // A data size larger than the file (as some writers leave it): what is there.
            return AudioSpan{at + 8, std::min(size, file_size - (at + 8))};
        }
        // Chunks are padded to an even size, so an odd size skips one more byte. A 9-byte chunk at
        // 12 moves the walk to 12 + 8 + 9 + 1 = 30.
        at += 8 + size + (size & 1);
    }
    return std::string("holds no audio data");
}

}  // namespace

std::variant<AudioSpan, std::string> audio_span(std::ifstream& in, std::int64_t file_size,
                                                bool wave) {
    // A BINARY or MOTOROLA file is audio from its first byte to its last.
    if (!wave) return AudioSpan{0, file_size};
    return wave_data(in, file_size);
}

std::variant<CueImage, std::string> open_cue_image(const std::string& cue_path,
                                                   std::string_view sheet_text) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto parsed = parse_cue_sheet(sheet_text);
    if (auto* e = std::get_if<CueError>(&parsed)) return e->text();
    const CueSheet& sheet = std::get<CueSheet>(parsed);

    CueImage image;
    std::vector<std::int64_t> sectors;
    // Relative file names are resolved against the sheet's folder, not the working directory.
    const fs::path folder = text::path_from_utf8(cue_path).parent_path();
    for (const CueFile& f : sheet.files) {
        const fs::path named = text::path_from_utf8(f.name);
        const fs::path path = named.is_absolute() ? named : folder / named;
        // Opening a pipe would wait for a writer: only a plain file is opened at all.
        const fs::file_status kind = fs::status(path, ec);
        if (!fs::exists(kind)) return "its file " + f.name + " is missing";
        if (!fs::is_regular_file(kind)) return "its file " + f.name + " is no plain file";
        // ec is tested after file_size, which overwrites whatever status left in it.
        const auto size = fs::file_size(path, ec);
        std::ifstream in(path, std::ios::binary);
        if (ec || !in) return "its file " + f.name + " cannot be read";
        auto data = audio_span(in, std::int64_t(size), f.type == CueFileType::Wave);
        if (auto* why = std::get_if<std::string>(&data)) return f.name + " " + *why;
        const AudioSpan span = std::get<AudioSpan>(data);
        // The stored path is the resolved one, and the offset skips any WAVE header, so a reader
        // needs nothing else from the sheet.
        image.files.push_back({text::utf8_from_path(path), f.type, span.offset});
        // A partial sector at the end is no audio the disc could hold.
        sectors.push_back(span.bytes / kSectorBytes);
    }
    // Stacks the sector counts and checks every INDEX against its file; these errors carry no line
    // number.
    auto disc = lay_out_cue_disc(sheet, sectors);
    if (auto* e = std::get_if<CueError>(&disc)) return e->text();
    image.disc = std::move(std::get<CueDisc>(disc));
    return image;
}

bool CueImageReader::read_sector(std::int32_t sector, std::int16_t* samples) {
    const auto& starts = image_.disc.file_starts;
    // Valid sectors run from 0 up to, but not including, the leadout.
    if (sector < 0 || sector >= image_.disc.toc.leadout || starts.empty()) return false;
    // file_starts begins at 0 and rises strictly, so the file before the first start greater than
    // the sector holds it. With starts {0, 1000}, sector 999 is in file 0 and sector 1000 is in
    // file 1.
    const size_t f =
        size_t(std::upper_bound(starts.begin(), starts.end(), sector) - starts.begin()) - 1;
    if (image_.files[f].path.empty()) {  // silence, or a data track's place
        // kSectorBytes / 2 = 1176 samples, which is 588 stereo frames.
        std::fill(samples, samples + kSectorBytes / 2, std::int16_t(0));
        return true;
    }
    // The streams are sized to the files on first use, and each stream then stays open for later
    // sectors of the same file.
    if (streams_.size() != image_.files.size()) streams_.resize(image_.files.size());
    auto& in = streams_[f];
    if (!in)
        in = std::make_unique<std::ifstream>(text::path_from_utf8(image_.files[f].path),
                                             std::ios::binary);
    unsigned char bytes[kSectorBytes];
    // Clears a fail or EOF state left by an earlier short read, so that this seek and read can
    // succeed.
    in->clear();
    // Byte offset = audio offset + (sector − file start) × 2352. Sector 1005 of a file that starts
    // at 1000 and has a 44-byte header is read from 44 + 5×2352 = 11,804.
    in->seekg(image_.files[f].offset + std::int64_t(sector - starts[f]) * kSectorBytes);
    if (!in->read(reinterpret_cast<char*>(bytes), kSectorBytes)) return false;
    // MOTOROLA files hold big-endian samples, while BINARY and WAVE hold little-endian ones. The
    // bytes are combined by value, so the result is in host order on any machine.
    const bool big_endian = image_.files[f].type == CueFileType::Motorola;
    for (int i = 0; i < kSectorBytes / 2; ++i) {
        const unsigned lo = bytes[2 * i + (big_endian ? 1 : 0)];
        const unsigned hi = bytes[2 * i + (big_endian ? 0 : 1)];
        // Going through uint16 maps 0xFFFF to -1 and 0x8000 to -32768.
        samples[i] = std::int16_t(std::uint16_t(lo | hi << 8));
    }
    return true;
}

}  // namespace cd_audio
