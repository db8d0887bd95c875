// The player's CD drives: up to ten opened CD-audio devices with their roots, the current
// drive and the saved pause position, and the drive operations the player uses. Every
// request but the enumeration's close returns at once; results are checked only where the
// player needs a value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/cd_audio/cd_audio.h"

namespace discotrel {

class DriveTable {
  public:
    static constexpr int kMaxDrives = 10;

    explicit DriveTable(cd_audio::CdAudio& cd) : cd_(cd) {}

    // Opens every CD drive the system lists (the first ten), each set to TMSF; the last one
    // opened becomes current. Answers the number opened; 0 means failure.
    int enumerate();
    int count() const { return static_cast<int>(entries_.size()); }

    // Entry i becomes current when 0 <= i < count(); otherwise nothing changes.
    void select(int i);
    // The current drive's root; "" when none is current.
    std::string root() const;
    // Why the current drive's disc cannot be played, when the drive can tell; "" otherwise.
    std::string why_not_playable();

    int track_count();
    void play_from_track(int track);
    void pause();   // keeps the position for resume()
    void resume();  // to the start of the next track, or the end of the disc in the last
    void stop();
    void open_tray();
    void close_tray();
    // -1 not ready or tray open, 0 not playing, else the playing track.
    int status();
    // Whole seconds into the current track.
    int elapsed_seconds();
    // Whole seconds of track t: end minus start, each counted in whole seconds.
    int track_length(int track);

    std::uint32_t saved_pause_position() const { return saved_pause_; }

  private:
    struct Entry {
        cd_audio::DeviceId id;
        std::string root;
    };

    std::uint32_t request(cd_audio::Item item, int track = 0);

    cd_audio::CdAudio& cd_;
    std::vector<Entry> entries_;
    int current_ = -1;
    cd_audio::DeviceId current_id_ = 0;
    std::uint32_t saved_pause_ = 0;
};

}  // namespace discotrel
