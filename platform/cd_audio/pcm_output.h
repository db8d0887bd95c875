// CD audio out through ALSA: 44.1 kHz, 16-bit stereo. When the device cannot be opened the
// output is silent and takes every frame at once; the player then keeps time by the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cd_audio/clocked_play.h"

namespace platform::cd {

class PcmOutput {
  public:
    explicit PcmOutput(const std::string& device);
    ~PcmOutput();
    PcmOutput(const PcmOutput&) = delete;
    PcmOutput& operator=(const PcmOutput&) = delete;

    bool silent() const { return pcm_ == nullptr; }
    // Writes interleaved stereo frames; blocks while the device's buffer is full.
    void write(const std::int16_t* samples, std::size_t frames);
    // Frames written but not yet heard.
    long queued();
    // Throws away what is still queued.
    void drop();

  private:
    void* pcm_ = nullptr;  // snd_pcm_t
};

}  // namespace platform::cd
