/*
 * Carries out DriveTable's drive operations on the given CdAudio, always addressing the device id
 * cached in current_id_ by enumerate or select. Positions are kept in TMSF, and track_length
 * switches to MSF only around its own reads.
 */
#include "apps/discotrel/drive_table.h"

namespace discotrel {

using namespace cd_audio;

int DriveTable::enumerate() {
    saved_pause_ = 0;
    entries_.clear();
    const std::vector<std::string> roots = cd_.drive_roots();
    // Roots are listed before every device is closed, so each enumeration starts from no open
    // devices; a root that fails to open is skipped and takes no entry.
    cd_.close_all();
    for (const std::string& root : roots) {
        if (count() == kMaxDrives) break;
        const auto id = cd_.open(root);
        if (!id) continue;
        entries_.push_back({*id, root});
        current_ = count() - 1;
        current_id_ = *id;
        cd_.set_time_format(*id, TimeFormat::Tmsf);
    }
    return count();
}

void DriveTable::select(int i) {
    if (i < 0 || i >= count()) return;
    current_ = i;
    current_id_ = entries_[i].id;
}

std::string DriveTable::root() const {
    return current_ < 0 ? std::string() : entries_[current_].root;
}

std::string DriveTable::why_not_playable() {
    return current_ < 0 ? std::string() : cd_.why_not_playable(current_id_);
}

// A status value; a failed request reads 0.
std::uint32_t DriveTable::request(Item item, int track) {
    return cd_.status(current_id_, item, track).value_or(0);
}

int DriveTable::track_count() {
    return static_cast<int>(request(Item::NumberOfTracks));
}

void DriveTable::play_from_track(int track) {
    cd_.play(current_id_, pack_tmsf(track, 0, 0, 0), std::nullopt);
}

void DriveTable::pause() {
    saved_pause_ = request(Item::Position);
    cd_.pause(current_id_);
}

void DriveTable::resume() {
    // The saved position's track sets the end: a pause in track 3 of 10 plays from the saved
    // position up to TMSF 4:00:00:00, while in the last track play runs on with no end given; the
    // saved position is cleared afterwards.
    const int track = tmsf_track(saved_pause_);
    if (track < track_count())
        cd_.play(current_id_, saved_pause_, pack_tmsf(track + 1, 0, 0, 0));
    else
        cd_.play(current_id_, saved_pause_, std::nullopt);
    saved_pause_ = 0;
}

void DriveTable::stop() {
    cd_.stop(current_id_);
}
void DriveTable::open_tray() {
    cd_.set_door(current_id_, true);
}
void DriveTable::close_tray() {
    cd_.set_door(current_id_, false);
}

int DriveTable::status() {
    const auto mode = static_cast<Mode>(request(Item::Mode));
    // Positions are TMSF here, so the position's track field is the playing track.
    if (mode == Mode::Playing) return tmsf_track(request(Item::Position));
    if (mode == Mode::NotReady || mode == Mode::Open) return -1;
    return 0;
}

int DriveTable::elapsed_seconds() {
    const std::uint32_t p = request(Item::Position);
    return tmsf_minutes(p) * 60 + tmsf_seconds(p);
}

int DriveTable::track_length(int track) {
    // MSF is set so these reads come back as minutes and seconds; TMSF is restored afterwards, as
    // every other method expects.
    cd_.set_time_format(current_id_, TimeFormat::Msf);
    // Track 1 counts from 0, later tracks from their own position, and the last track ends at the
    // disc's length: a start of 2:30 and an end of 5:10 give 310 - 150 = 160 seconds.
    const std::uint32_t start = track >= 2 ? request(Item::Position, track) : 0;
    const std::uint32_t end =
        track == track_count() ? request(Item::Length) : request(Item::Position, track + 1);
    cd_.set_time_format(current_id_, TimeFormat::Tmsf);
    return (msf_minutes(end) * 60 + msf_seconds(end)) -
           (msf_minutes(start) * 60 + msf_seconds(start));
}

}  // namespace discotrel
