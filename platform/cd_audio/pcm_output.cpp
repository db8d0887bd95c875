/*
 * Wraps one ALSA playback handle, kept as a void* in the header and cast back by handle(). When
 * opening or setting the parameters fails, pcm_ stays null, write, queued and drop do nothing, and
 * silent() reports it.
 */
#include "platform/cd_audio/pcm_output.h"

#include <alsa/asoundlib.h>

namespace platform::cd {

namespace {
snd_pcm_t* handle(void* p) {
    return static_cast<snd_pcm_t*>(p);
}
}  // namespace

PcmOutput::PcmOutput(const std::string& device) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return;
    // A quarter second of buffer: stops and pauses are heard quickly.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kSampleRate,
                           1, 250000) < 0) {
        snd_pcm_close(pcm);
        return;
    }
    pcm_ = pcm;
}

PcmOutput::~PcmOutput() {
    if (pcm_) {
        snd_pcm_drop(handle(pcm_));
        snd_pcm_close(handle(pcm_));
    }
}

void PcmOutput::write(const std::int16_t* samples, std::size_t frames) {
    if (!pcm_) return;
    while (frames > 0) {
        snd_pcm_sframes_t n = snd_pcm_writei(handle(pcm_), samples, frames);
        // snd_pcm_recover, told to stay quiet, restarts after an underrun or a suspend. A result
        // of 0 makes the loop try the same frames again.
        if (n < 0) n = snd_pcm_recover(handle(pcm_), static_cast<int>(n), 1);
        if (n < 0) return;  // the device is gone: the rest is lost, the clock goes on
        // n counts frames, and each stereo frame is two samples.
        samples += n * 2;
        frames -= static_cast<std::size_t>(n);
    }
}

long PcmOutput::queued() {
    if (!pcm_) return 0;
    snd_pcm_sframes_t delay = 0;
    // A failed or negative delay reads as nothing queued, so the heard count is never pushed back.
    if (snd_pcm_delay(handle(pcm_), &delay) < 0 || delay < 0) return 0;
    return static_cast<long>(delay);
}

void PcmOutput::drop() {
    if (pcm_) snd_pcm_drop(handle(pcm_));
}

}  // namespace platform::cd
