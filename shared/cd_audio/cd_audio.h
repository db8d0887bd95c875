// The CD-audio layer: the requests the CD player makes of its drives, shaped like a media
// control interface (open a CD-audio device on a drive root, set the time format, status
// items, play from/to, pause, stop, door open/closed). Portable: no OS includes.
//
// Positions are packed 32-bit values in the device's time format:
//   TMSF: track in the lowest byte, then minutes, seconds, frames (75 frames a second);
//   MSF:  minutes in the lowest byte, then seconds, frames.
// Lengths are answered in MSF whatever the time format. Every request returns at once; a
// play runs on by itself until its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cd_audio {

using DeviceId = std::uint32_t;

enum class TimeFormat { Tmsf, Msf };
enum class Mode : std::uint32_t { NotReady = 1, Paused, Playing, Stopped, Open, Seeking };
enum class Item { NumberOfTracks, Position, Length, Mode };

constexpr int kFramesPerSecond = 75;
constexpr int kFramesPerMinute = 60 * kFramesPerSecond;

constexpr std::uint32_t pack_tmsf(int track, int minutes, int seconds, int frames) {
    return (std::uint32_t(track) & 0xff) | (std::uint32_t(minutes) & 0xff) << 8 |
           (std::uint32_t(seconds) & 0xff) << 16 | (std::uint32_t(frames) & 0xff) << 24;
}
constexpr int tmsf_track(std::uint32_t p) {
    return p & 0xff;
}
constexpr int tmsf_minutes(std::uint32_t p) {
    return (p >> 8) & 0xff;
}
constexpr int tmsf_seconds(std::uint32_t p) {
    return (p >> 16) & 0xff;
}
constexpr int tmsf_frames(std::uint32_t p) {
    return (p >> 24) & 0xff;
}

constexpr std::uint32_t pack_msf(int minutes, int seconds, int frames) {
    return (std::uint32_t(minutes) & 0xff) | (std::uint32_t(seconds) & 0xff) << 8 |
           (std::uint32_t(frames) & 0xff) << 16;
}
constexpr int msf_minutes(std::uint32_t p) {
    return p & 0xff;
}
constexpr int msf_seconds(std::uint32_t p) {
    return (p >> 8) & 0xff;
}
constexpr int msf_frames(std::uint32_t p) {
    return (p >> 16) & 0xff;
}

// A frame count as MSF.
constexpr std::uint32_t frames_to_msf(std::int32_t frames) {
    return pack_msf(frames / kFramesPerMinute, frames / kFramesPerSecond % 60,
                    frames % kFramesPerSecond);
}

class CdAudio {
  public:
    virtual ~CdAudio() = default;

    // The roots the system offers for CD audio, in a stable order: CD drives' device paths,
    // then disc images. Opening may still fail for some of them.
    virtual std::vector<std::string> drive_roots() = 0;
    // Closes every device opened through this layer; waits until they are closed.
    virtual void close_all() = 0;
    // Opens a shareable CD-audio device on a root; nullopt when the root is no CD drive.
    virtual std::optional<DeviceId> open(const std::string& root) = 0;

    virtual bool set_time_format(DeviceId id, TimeFormat format) = 0;
    // A status item; track > 0 asks Position or Length of that track. nullopt on failure
    // (unknown device, no disc, tray open, track out of range). Mode answers a Mode value.
    virtual std::optional<std::uint32_t> status(DeviceId id, Item item, int track = 0) = 0;
    // Plays from a position to another (excluded), or to the end of the disc.
    virtual bool play(DeviceId id, std::uint32_t from, std::optional<std::uint32_t> to) = 0;
    virtual bool pause(DeviceId id) = 0;
    virtual bool stop(DeviceId id) = 0;
    virtual bool set_door(DeviceId id, bool open) = 0;
    // Why the device's disc cannot be played, when its drive can tell (see
    // DiscTransport::why_not_playable); empty otherwise, with the tray open or for an unknown
    // device.
    virtual std::string why_not_playable(DeviceId id) = 0;
};

// The disc images named on a command line (every argument but a first "test", which asks for
// the module's test window) and in a list of paths parted by the separator (an environment
// variable, parted as the system parts PATH), in that order; empty entries name nothing.
// Whether each is a disc image at all is the caller's to check.
std::vector<std::string> disc_image_arguments(const std::vector<std::string>& arguments,
                                              const char* list, char separator);

}  // namespace cd_audio
