// A disc image given by a cdrdao table of contents (.toc): its tracks built from the pieces
// it lists (audio from data files, silence, the data of data tracks), laid out on the disc in
// that order, and read back through the cue image's sector reader. Portable (standard file
// streams); the one .toc reader of every platform.
//
// What it reads: TRACK with its mode (audio, or a data mode by its sector size), FILE and
// AUDIOFILE "name" [SWAP] [#byte-offset] start [length], DATAFILE "name" [#byte-offset]
// [length], SILENCE, ZERO and PREGAP lengths, START and INDEX. Times are mm:ss:ff or a count
// of samples (1/44100 s). Raw audio files hold big-endian samples unless SWAP is given; a name
// ending in ".wav" is a RIFF WAVE file. Data tracks keep their place on the disc and play as
// silence. Flags, ISRC, CATALOG and CD_TEXT blocks are read past. Files are found beside the
// .toc unless it names a path.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "shared/cd_audio/cue_image.h"

namespace cd_audio {

// Whether a text is a .toc at all, playable or not: text without NUL bytes with a TRACK
// keyword outside comments and strings. Anything else is no disc image.
bool looks_like_toc(std::string_view text);

// The image of a .toc whose text the caller has read from toc_path: parsed, its files found and
// measured. The error says why it cannot be played ("line 3: ...", a missing file); the caller
// names the .toc. A data file that is no plain file is refused without being opened.
std::variant<CueImage, std::string> open_toc_image(const std::string& toc_path,
                                                   std::string_view toc_text);

}  // namespace cd_audio
