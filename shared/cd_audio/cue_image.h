// A disc image given by its cue sheet: the sheet read by what it says (cue_sheet.h), its data
// files found beside it and measured, and the audio of any sector read back from the file
// that holds it. Portable (standard file streams).
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/cd_audio/cue_sheet.h"

namespace cd_audio {

// The sheet's disc and where each file's audio lies. A run of the disc may come from no file
// (a .toc's silence and data tracks): its path is empty and it reads as silence.
struct CueImage {
    struct Data {
        std::string path;  // empty: silence
        CueFileType type;
        std::int64_t offset;  // of the first audio byte (after a WAVE file's header)
    };
    CueDisc disc;
    std::vector<Data> files;
};

// A cue sheet or a .toc is a page of text; anything much bigger is no sheet.
inline constexpr std::size_t kLargestSheet = 1 << 20;

// Where the audio of a data file lies: the whole file, or a RIFF WAVE file's data chunk, which
// must hold 44.1 kHz 16-bit stereo PCM. The error says what is wrong with the file.
struct AudioSpan {
    std::int64_t offset = 0, bytes = 0;
};
std::variant<AudioSpan, std::string> audio_span(std::ifstream& in, std::int64_t file_size,
                                                bool wave);

// The image of a sheet whose text the caller has read from cue_path: the sheet parsed, its
// files found (beside the sheet unless it names a path) and measured. The error says why it
// cannot be played (a broken line, a missing file, an index outside the data); the caller names
// the sheet. A data file that is no plain file (a pipe, a device) is refused without being
// opened, so that nothing waits for a writer.
std::variant<CueImage, std::string> open_cue_image(const std::string& cue_path,
                                                   std::string_view sheet_text);

// Reads sectors of a cue image; each reader has file handles of its own.
class CueImageReader {
  public:
    explicit CueImageReader(CueImage image) : image_(std::move(image)) {}
    // One sector's 588 stereo frames of 16-bit samples in host order; false when it cannot be
    // read (outside the disc, a file that went away).
    bool read_sector(std::int32_t sector, std::int16_t* samples);

  private:
    CueImage image_;
    std::vector<std::unique_ptr<std::ifstream>> streams_;
};

}  // namespace cd_audio
