// The CD-audio layer (shared/cd_audio/cd_audio.h) on this system's drives: real drives and disc
// images through libcdio, audio through ALSA.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shared/cd_audio/cd_audio.h"

namespace platform::cd {

// The layer on the system's CD drives and the given disc images (.cue/.bin, .toc), which
// join the list as drives of their own. Audio goes to the PCM device named pcm_device (ALSA);
// when it cannot be opened, playback runs silent against the clock.
std::unique_ptr<cd_audio::CdAudio> open_system_cd_audio(const std::vector<std::string>& images,
                                                        const std::string& pcm_device = "default");

}  // namespace platform::cd
