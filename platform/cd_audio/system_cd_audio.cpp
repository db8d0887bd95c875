#include "platform/cd_audio/system_cd_audio.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>

#include "platform/cd_audio/cdio_drive.h"
#include "shared/cd_audio/transport_layer.h"

namespace platform::cd {

namespace {
// The system's CD drives, sorted so that the list keeps its order from run to run.
std::vector<std::string> cd_devices() {
    std::vector<std::string> devices;
    char** list = cdio_get_devices(DRIVER_DEVICE);
    for (char** d = list; d && *d; ++d) devices.emplace_back(*d);
    if (list) cdio_free_device_list(list);
    std::sort(devices.begin(), devices.end());
    devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
    return devices;
}
}  // namespace

std::unique_ptr<cd_audio::CdAudio> open_system_cd_audio(const std::vector<std::string>& images,
                                                        const std::string& pcm_device) {
    // Warnings about drives without a disc are no news to the player.
    cdio_loglevel_default = CDIO_LOG_ERROR;
    std::vector<std::string> roots = cd_devices();
    roots.insert(roots.end(), images.begin(), images.end());
    return std::make_unique<cd_audio::TransportLayer>(
        roots, [pcm_device](const std::string& root) -> std::shared_ptr<cd_audio::DiscTransport> {
            return CdioDrive::open(root, pcm_device);
        });
}

}  // namespace platform::cd
