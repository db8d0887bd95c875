/*
 * Keeps one Device record per opened drive and turns the CdAudio requests into sector ranges for
 * its DiscTransport. Most requests look the device up, reread the table of contents through toc(),
 * which drops an inconsistent one, and convert positions between sectors and the device's MSF or
 * TMSF format with sector_of and encode. The engaged flag and position follow the drive: halt
 * stores where a play was stopped, and current_sector polls the drive and clears engaged once the
 * drive has stopped on its own. Opening or closing the door halts and forgets the table and the
 * position.
 */
#include "shared/cd_audio/transport_layer.h"

#include <algorithm>

namespace cd_audio {

namespace {

// A table of contents that contradicts itself (a track that starts before the one before it,
// at or past the end of the disc, or a disc past 99:59:74) describes no disc whose times could
// be shown; the drive reads as not ready instead.
bool consistent(const Toc& toc) {
    // A leadout equal to this limit is still accepted, since it is the sector after the last frame
    // of 99:59:74; one sector more is refused.
    constexpr std::int32_t kLongestDisc = 100 * kFramesPerMinute;
    if (toc.track_count() == 0 || toc.track_starts[0] < 0 || toc.leadout > kLongestDisc)
        return false;
    // Starts must rise strictly; two tracks at the same sector would make a track of no length.
    for (int t = 1; t < toc.track_count(); ++t)
        if (toc.track_starts[t] <= toc.track_starts[t - 1]) return false;
    return toc.track_starts.back() < toc.leadout;
}

}  // namespace

TransportLayer::TransportLayer(std::vector<std::string> roots, DriveOpener opener)
    : roots_(std::move(roots)), opener_(std::move(opener)) {}

TransportLayer::~TransportLayer() {
    close_all();
}

void TransportLayer::close_all() {
    for (auto& [id, d] : devices_) halt(d);
    devices_.clear();
}

std::optional<DeviceId> TransportLayer::open(const std::string& root) {
    auto drive = opener_(root);
    if (!drive) return std::nullopt;
    // Ids only grow, and close_all does not reset them, so an id from an earlier open never names
    // a newer device.
    const DeviceId id = next_id_++;
    devices_[id].drive = std::move(drive);
    return id;
}

TransportLayer::Device* TransportLayer::find(DeviceId id) {
    auto it = devices_.find(id);
    return it == devices_.end() ? nullptr : &it->second;
}

const Toc* TransportLayer::toc(Device& d) {
    if (d.door_open) return nullptr;
    // Asked anew each time: a tray opened by hand or a disc still loading shows at once.
    d.toc = d.drive->read_toc();
    // A contradictory table is treated like no disc, so status answers NotReady and play fails.
    if (d.toc && !consistent(*d.toc)) d.toc.reset();
    return d.toc ? &*d.toc : nullptr;
}

void TransportLayer::halt(Device& d) {
    // The drive is asked only while a play runs; otherwise the stored position stays as it was.
    if (d.engaged) d.position = d.drive->halt();
    d.engaged = false;
}

// Where the audio is now: the running play's position, or where the last one stopped.
std::int32_t TransportLayer::current_sector(Device& d) {
    if (d.engaged) {
        d.position = d.drive->position();
        // A play that reached its end by itself is no longer engaged, so Mode then reports
        // Stopped, because play cleared paused.
        if (!d.drive->playing()) d.engaged = false;
    }
    return d.position;
}

std::uint32_t TransportLayer::encode(const Device& d, const Toc& toc, std::int32_t sector) const {
    // MSF positions are absolute; a negative sector shows as 00:00:00.
    if (d.format == TimeFormat::Msf) return frames_to_msf(std::max(sector, 0));
    // The track holding the sector; past the end of the disc the last track's end.
    int track = 1;
    // Picks the last track that starts at or before the sector. With starts {150, 1000}, sector
    // 1200 gives track 2 with offset 200; sector 100 gives track 1 with its negative offset
    // clamped to 0.
    for (int t = 1; t <= toc.track_count(); ++t)
        if (sector >= toc.track_starts[t - 1]) track = t;
    const std::int32_t offset = std::max(sector - toc.track_starts[track - 1], 0);
    const std::uint32_t msf = frames_to_msf(offset);
    return pack_tmsf(track, msf_minutes(msf), msf_seconds(msf), msf_frames(msf));
}

std::optional<std::int32_t> TransportLayer::sector_of(const Device& d, const Toc& toc,
                                                      std::uint32_t pos) const {
    if (d.format == TimeFormat::Msf)
        return msf_minutes(pos) * kFramesPerMinute + msf_seconds(pos) * kFramesPerSecond +
               msf_frames(pos);
    // Only the track number is checked here; minutes, seconds and frames may point past the
    // track's end, and play then limits the range to the leadout.
    const int track = tmsf_track(pos);
    if (track < 1 || track > toc.track_count()) return std::nullopt;
    return toc.track_starts[track - 1] + tmsf_minutes(pos) * kFramesPerMinute +
           tmsf_seconds(pos) * kFramesPerSecond + tmsf_frames(pos);
}

bool TransportLayer::set_time_format(DeviceId id, TimeFormat format) {
    Device* d = find(id);
    if (!d) return false;
    d->format = format;
    return true;
}

std::optional<std::uint32_t> TransportLayer::status(DeviceId id, Item item, int track) {
    Device* d = find(id);
    if (!d) return std::nullopt;
    if (item == Item::Mode) {
        if (d->door_open) return std::uint32_t(Mode::Open);
        if (!toc(*d)) return std::uint32_t(Mode::NotReady);
        current_sector(*d);
        if (d->engaged) return std::uint32_t(Mode::Playing);
        return std::uint32_t(d->paused ? Mode::Paused : Mode::Stopped);
    }
    const Toc* t = toc(*d);
    if (!t) return std::nullopt;
    // Track 0 asks about the whole disc or the current position rather than one track.
    if (track < 0 || track > t->track_count()) return std::nullopt;
    switch (item) {
        case Item::NumberOfTracks:
            return std::uint32_t(t->track_count());
        case Item::Position:
            if (track > 0) return encode(*d, *t, t->track_starts[track - 1]);
            // Keeps a position from before the first track or past the leadout within the disc.
            return encode(*d, *t, std::clamp(current_sector(*d), t->track_starts[0], t->leadout));
        case Item::Length: {
            // Lengths are always MSF, whatever the time format.
            if (track == 0) return frames_to_msf(t->leadout);
            // With starts {150, 1000} and leadout 5000, track 1 is 850 frames long and track 2 is
            // 4000.
            const std::int32_t end = track < t->track_count() ? t->track_starts[track] : t->leadout;
            return frames_to_msf(end - t->track_starts[track - 1]);
        }
        case Item::Mode:
            break;
    }
    return std::nullopt;
}

bool TransportLayer::play(DeviceId id, std::uint32_t from, std::optional<std::uint32_t> to) {
    Device* d = find(id);
    if (!d) return false;
    const Toc* t = toc(*d);
    if (!t) return false;
    const auto first = sector_of(*d, *t, from);
    const auto last = to ? sector_of(*d, *t, *to) : std::optional<std::int32_t>(t->leadout);
    if (!first || !last) return false;
    const std::int32_t end = std::min(*last, t->leadout);
    // An empty or reversed range fails here, before halt, so a running play goes on untouched.
    if (*first < 0 || *first >= end) return false;
    // From here on, a failure of drive->play leaves the earlier play halted.
    halt(*d);
    d->paused = false;
    if (!d->drive->play(*first, end)) return false;
    d->engaged = true;
    d->position = *first;
    return true;
}

bool TransportLayer::pause(DeviceId id) {
    Device* d = find(id);
    if (!d) return false;
    // Polling first keeps a play that already ended on its own from being marked paused; pausing
    // with nothing playing still succeeds.
    current_sector(*d);
    if (d->engaged) {
        halt(*d);
        d->paused = true;
    }
    return true;
}

bool TransportLayer::stop(DeviceId id) {
    Device* d = find(id);
    if (!d) return false;
    halt(*d);
    d->paused = false;
    return true;
}

bool TransportLayer::set_door(DeviceId id, bool open) {
    Device* d = find(id);
    if (!d) return false;
    halt(*d);
    d->paused = false;
    d->door_open = open;
    d->toc.reset();
    d->position = 0;
    // The state above is already reset even when the drive cannot move its tray.
    return d->drive->move_tray(open);
}

std::string TransportLayer::why_not_playable(DeviceId id) {
    Device* d = find(id);
    if (!d || d->door_open) return {};
    return d->drive->why_not_playable();
}

}  // namespace cd_audio
