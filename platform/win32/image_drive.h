// A disc image (.cue sheet or .toc) as a drive of its own on Windows: its table of contents
// from the portable readers, a play read on a thread of its own and written to the system's
// sound output (waveOut), or kept by the clock when there is none. The position is the audio
// actually heard, never ahead of the clock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
    ImageDrive(std::string path, bool audible) : path_(std::move(path)), audible_(audible) {}
    void run_play(std::int32_t from, std::int32_t to, cd_audio::CueImage image);
    long long clock_frames() const;

    std::string path_;
    bool audible_;
    bool tray_open_ = false;
    bool read_ = false;  // the disc was read since the tray last closed
    std::optional<cd_audio::CueImage> image_;
    std::string why_not_playable_;

    std::thread worker_;
    std::mutex halt_mutex_;  // with halt_wake_: a halt ends the play thread's wait at once
    std::condition_variable halt_wake_;
    std::atomic<bool> halt_requested_{false};
    std::atomic<long long> heard_frames_{0};
    std::int32_t from_ = 0, to_ = 0, halted_at_ = 0;
    std::chrono::steady_clock::time_point started_{};
};

}  // namespace platform::cd
