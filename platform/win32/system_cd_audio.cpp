// The CD-audio layer on Windows: the system's CD drives through MCI, the disc images as drives
// of their own played through waveOut. The pcm device names no device here: "null" plays by
// the clock without a sound device, anything else uses the system's default output.
#include "platform/cd_audio/system_cd_audio.h"

#include <algorithm>

#include "platform/win32/image_drive.h"
#include "platform/win32/mci_drive.h"
#include "shared/cd_audio/transport_layer.h"

namespace platform::cd {

namespace {
constexpr std::string_view kSilentOutput = "null";
}  // namespace

std::unique_ptr<cd_audio::CdAudio> open_system_cd_audio(const std::vector<std::string>& images,
                                                        const std::string& pcm_device) {
    std::vector<std::string> roots = cd_drive_roots();
    const size_t drives = roots.size();
    roots.insert(roots.end(), images.begin(), images.end());
    const bool audible = pcm_device != kSilentOutput;
    return std::make_unique<cd_audio::TransportLayer>(
        roots,
        [drives, roots,
         audible](const std::string& root) -> std::shared_ptr<cd_audio::DiscTransport> {
            const bool drive =
                std::find(roots.begin(), roots.begin() + drives, root) != roots.begin() + drives;
            if (drive) return MciDrive::open(root);
            return ImageDrive::open(root, audible);
        });
}

}  // namespace platform::cd
