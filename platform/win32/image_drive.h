// A disc image (.cue sheet or .toc) as a drive of its own on Windows: its table of contents
// from the portable readers, a play read on a thread of its own and written to the system's
// sound output (waveOut), or kept by the clock when there is none. The position is the audio
// actually heard, never ahead of the clock.
#pragma once

#include <memory>
#include <string>

#include "platform/cd_audio/clocked_play.h"
#include "shared/cd_audio/cue_image.h"
#include "shared/cd_audio/disc_transport.h"

namespace platform::cd {

class ImageDrive : public cd_audio::DiscTransport {
  public:
    // nullptr when the file is not there or no plain file; audible: whether plays try the
    // sound output at all.
    static std::shared_ptr<ImageDrive> open(const std::string& path, bool audible);
    ~ImageDrive() override;

    std::optional<cd_audio::Toc> read_toc() override;
    bool play(std::int32_t from, std::int32_t to) override;
    std::int32_t halt() override;
    std::int32_t position() override;
    bool playing() override;
    bool move_tray(bool open) override;
    std::string why_not_playable() override;

  private:
    ImageDrive(std::string path, bool audible)
        : path_(std::move(path)), audible_(audible), play_(kLeadFrames) {}
    // How far ahead of the clock a play may write: a little more than the output holds.
    static constexpr long long kLeadFrames = kSampleRate / 2;
    void run_play(std::int32_t from, std::int32_t to, cd_audio::CueImage image);

    std::string path_;
    bool audible_;
    bool tray_open_ = false;
    bool read_ = false;  // the disc was read since the tray last closed
    std::optional<cd_audio::CueImage> image_;
    std::string why_not_playable_;

    ClockedPlay play_;  // last: its thread ends before the rest goes
};

}  // namespace platform::cd
