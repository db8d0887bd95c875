// What one drive (a real drive or a disc image) must do for the CD-audio layer: read its
// table of contents, play a run of sectors, tell how far the play got, move its tray.
// The layer (transport_layer.h) turns these into the device requests. Portable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cd_audio {

// Sector addresses count from the start of the first track's program area (75 a second).
struct Toc {
    std::vector<std::int32_t> track_starts;  // track 1 first
    std::int32_t leadout = 0;                // first sector after the last track
    int track_count() const { return static_cast<int>(track_starts.size()); }
};

class DiscTransport {
  public:
    virtual ~DiscTransport() = default;

    // The disc's table of contents; nullopt without a readable disc (none, still loading).
    virtual std::optional<Toc> read_toc() = 0;
    // Starts playing sectors [from, to), replacing any play. Returns at once.
    virtual bool play(std::int32_t from, std::int32_t to) = 0;
    // Ends the play now; answers the sector its audio had reached.
    virtual std::int32_t halt() = 0;
    // The sector the play's audio has reached (frames actually played).
    virtual std::int32_t position() = 0;
    // True while a play runs and its audio has not reached its end.
    virtual bool playing() = 0;
    virtual bool move_tray(bool open) = 0;
    // Why the disc cannot be played, as the last read of the table of contents found it, when
    // the drive can tell (a disc image whose sheet or files are broken); empty otherwise (a
    // playable disc, or a real drive without one).
    virtual std::string why_not_playable() { return {}; }
};

}  // namespace cd_audio
