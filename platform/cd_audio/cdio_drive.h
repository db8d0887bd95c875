// A real drive or a disc image. The table of contents comes from libcdio, or for an image (a
// cue sheet, a .toc) from the sheet and its files; a play reads its audio with cdio-paranoia
// (or from the image's files) on a thread of its own and writes it to the PCM output. The position
// is the frames actually heard, never ahead of the clock, so a silent output or a device that takes
// data faster than it plays still keeps real time.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "platform/cd_audio/clocked_play.h"
#include "shared/cd_audio/cue_image.h"
#include "shared/cd_audio/disc_transport.h"

namespace platform::cd {

class CdioDrive : public cd_audio::DiscTransport {
  public:
    // nullptr when libcdio cannot open the drive, or the image is no plain file.
    static std::shared_ptr<CdioDrive> open(const std::string& root, const std::string& pcm);
    ~CdioDrive() override;

    std::optional<cd_audio::Toc> read_toc() override;
    bool play(std::int32_t from, std::int32_t to) override;
    std::int32_t halt() override;
    std::int32_t position() override;
    bool playing() override;
    bool move_tray(bool open) override;
    std::string why_not_playable() override;

    // True while the running play writes to a sound device (false: silent, by the clock).
    bool audible() const { return audible_.load(); }

    struct Source;  // the libcdio side: driver and handle

  private:
    CdioDrive(std::unique_ptr<Source> source, std::string pcm);
    void run_play(std::int32_t from, std::int32_t to, std::optional<cd_audio::CueImage> cue);
    std::optional<cd_audio::Toc> read_image_toc();

    std::unique_ptr<Source> source_;
    std::string pcm_;
    bool tray_open_ = false;   // an image's tray
    bool image_read_ = false;  // an image's disc has been read since its tray closed
    std::optional<cd_audio::Toc> toc_;
    std::string why_not_playable_;  // an image's, as its last reading found it
    std::chrono::steady_clock::time_point next_media_check_{};

    std::atomic<bool> active_{false};
    std::atomic<bool> audible_{false};
    ClockedPlay play_;  // last: its thread ends before the rest goes
};

}  // namespace platform::cd
