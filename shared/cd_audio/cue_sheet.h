// A disc image's cue sheet read by what it says: its FILE lines name the data files (beside the
// sheet unless a path is given), its TRACK and INDEX lines place the tracks in them. A sheet
// may hold one file for the whole disc or one per track. The disc is laid out from the data
// that is really there: a track starts at its INDEX 01 and runs to the next track's start or
// the end of its file's data, and the disc ends where the data ends. An index outside the data
// makes the sheet unusable; so does any time that is no CD time. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/cd_audio/disc_transport.h"

namespace cd_audio {

// How a file holds its audio: raw 2352-byte sectors of 16-bit stereo in little-endian
// (BINARY) or big-endian (MOTOROLA) order, or a RIFF WAVE file of 44.1 kHz 16-bit stereo PCM.
enum class CueFileType { Binary, Motorola, Wave };

struct CueFile {
    std::string name;  // as the sheet writes it
    CueFileType type;
};

// A place in a file: sectors from the start of its audio.
struct CuePlace {
    int file;  // index into CueSheet::files
    std::int64_t sector;
};

struct CueTrack {
    int number;      // as written, 1..99
    CuePlace start;  // its INDEX 01 (its INDEX 00 may lie at the end of the file before)
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;   // in the sheet's order
    std::vector<CuePlace> indexes;  // every INDEX: each must lie inside its file's data
};

// Why a sheet cannot be used, with the line it concerns (0: the sheet as a whole).
struct CueError {
    int line = 0;
    std::string reason;
    std::string text() const;  // "line 4: ..." or the reason alone
};

// Whether a text is a cue sheet at all, playable or not: text without NUL bytes with a line
// that begins with FILE, TRACK or INDEX. Anything else (a picture, a letter, an empty file) is
// no disc image; a sheet that is one but cannot be parsed or played is a broken disc.
bool looks_like_cue_sheet(std::string_view text);

// Reads a sheet's text (lines end in LF, CR LF or CR; a UTF-8 byte order mark is skipped).
std::variant<CueSheet, CueError> parse_cue_sheet(std::string_view text);

// The disc of a sheet whose files hold these many whole sectors of audio each (same order as
// sheet.files): its table of contents, and where each file's audio begins on the disc.
struct CueDisc {
    Toc toc;
    std::vector<std::int32_t> file_starts;
};
std::variant<CueDisc, CueError> lay_out_cue_disc(const CueSheet& sheet,
                                                 const std::vector<std::int64_t>& file_sectors);

}  // namespace cd_audio
