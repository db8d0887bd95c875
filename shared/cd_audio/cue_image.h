// A disc image given by its cue sheet: the sheet read by what it says (cue_sheet.h), its data
// files found beside it and measured, and the audio of any sector read back from the file
// that holds it. Portable (standard file streams).
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "shared/cd_audio/cue_sheet.h"

namespace cd_audio {

// The sheet's disc and where each file's audio lies.
struct CueImage {
    struct Data {
        std::string path;
        CueFileType type;
        std::int64_t offset;  // of the first audio byte (after a WAVE file's header)
    };
    CueDisc disc;
    std::vector<Data> files;
};

// Reads the sheet at cue_path and measures its files. The error names the sheet and says why
// it cannot be played (a sheet that cannot be read at all, a broken line, a missing file, an
// index outside the data).
std::variant<CueImage, std::string> open_cue_image(const std::string& cue_path);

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
