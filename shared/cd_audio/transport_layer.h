// The CD-audio layer over drives: device ids, time formats, the mode, positions in TMSF and
// MSF, play ranges, pause, the tray. Shared by the real drives and the scripted fake one.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "shared/cd_audio/cd_audio.h"
#include "shared/cd_audio/disc_transport.h"

namespace cd_audio {

class TransportLayer : public CdAudio {
  public:
    // Makes the drive of a root, or nullptr when the root is no CD drive.
    using DriveOpener = std::function<std::shared_ptr<DiscTransport>(const std::string& root)>;

    TransportLayer(std::vector<std::string> roots, DriveOpener opener);
    ~TransportLayer() override;

    std::vector<std::string> drive_roots() override { return roots_; }
    void close_all() override;
    std::optional<DeviceId> open(const std::string& root) override;
    bool set_time_format(DeviceId id, TimeFormat format) override;
    std::optional<std::uint32_t> status(DeviceId id, Item item, int track) override;
    bool play(DeviceId id, std::uint32_t from, std::optional<std::uint32_t> to) override;
    bool pause(DeviceId id) override;
    bool stop(DeviceId id) override;
    bool set_door(DeviceId id, bool open) override;
    std::string why_not_playable(DeviceId id) override;

  private:
    struct Device {
        std::shared_ptr<DiscTransport> drive;
        TimeFormat format = TimeFormat::Msf;
        bool door_open = false;
        bool engaged = false;  // a play was started and not halted by a request
        bool paused = false;
        std::int32_t position = 0;  // where the last play was halted or ended
        std::optional<Toc> toc;     // as last read
    };

    Device* find(DeviceId id);
    const Toc* toc(Device& d);
    std::int32_t current_sector(Device& d);
    std::optional<std::int32_t> sector_of(const Device& d, const Toc& toc, std::uint32_t pos) const;
    std::uint32_t encode(const Device& d, const Toc& toc, std::int32_t sector) const;
    void halt(Device& d);

    std::vector<std::string> roots_;
    DriveOpener opener_;
    std::map<DeviceId, Device> devices_;
    DeviceId next_id_ = 1;
};

}  // namespace cd_audio
