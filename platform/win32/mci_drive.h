// A real CD drive on Windows, through the system's CD-audio device (MCI, every request by
// mciSendCommandA): its table of contents, plays from/to, the position, the door. Positions go
// in MSF and count from the first track's start, as the drive interface wants them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/cd_audio/disc_transport.h"

namespace platform::cd {

// The roots ("D:\") of the system's CD drives, in the order the system lists its drives.
std::vector<std::string> cd_drive_roots();

class MciDrive : public cd_audio::DiscTransport {
  public:
    // nullptr when no shareable CD-audio device opens on the root.
    static std::shared_ptr<MciDrive> open(const std::string& root);
    ~MciDrive() override;

    std::optional<cd_audio::Toc> read_toc() override;
    bool play(std::int32_t from, std::int32_t to) override;
    std::int32_t halt() override;
    std::int32_t position() override;
    bool playing() override;
    bool move_tray(bool open) override;

  private:
    explicit MciDrive(std::uint32_t device) : device_(device) {}
    std::optional<std::uint32_t> status(std::uint32_t item, int track = 0);

    std::uint32_t device_;
    std::int32_t first_track_start_ = 0;  // the disc's own address of track 1
};

}  // namespace platform::cd
