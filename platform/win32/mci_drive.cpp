/*
 * Drives a real CD through the MCI CD-audio device, with every time in MSF. read_toc records track
 * 1's own address in first_track_start_ and shifts the track starts so that track 1 starts at 0.
 * play, position and halt add the offset back or take it away, so positions agree with the table
 * only after read_toc has run; until then the offset is 0.
 */
#include "platform/win32/mci_drive.h"

#include <windows.h>
// The multimedia declarations need windows.h's types first.
#include <mmsystem.h>

#include <array>

namespace platform::cd {

namespace {

// The drive list as the system gives it: roots four bytes apart, ended by an empty one.
constexpr DWORD kDriveStringsBytes = 200;

// 75 sectors a second: 2:03:10 gives (2 × 60 + 3) × 75 + 10 = 9235.
std::int32_t msf_sectors(DWORD msf) {
    return (MCI_MSF_MINUTE(msf) * 60 + MCI_MSF_SECOND(msf)) * 75 + MCI_MSF_FRAME(msf);
}
DWORD sectors_msf(std::int32_t sectors) {
    // The inverse: 9235 gives 9235 / 4500 = 2 minutes, 9235 / 75 % 60 = 3 seconds and 9235 % 75 =
    // 10 frames.
    return MCI_MAKE_MSF(sectors / 4500, sectors / 75 % 60, sectors % 75);
}

}  // namespace

std::vector<std::string> cd_drive_roots() {
    std::array<char, kDriveStringsBytes> list{};
    const DWORD length = GetLogicalDriveStringsA(DWORD(list.size()), list.data());
    std::vector<std::string> roots;
    // Zero is a failure; a length above the buffer is the size the list would need, so no roots
    // are given.
    if (length == 0 || length > list.size()) return roots;
    // Each step moves past a root and its NUL, and the loop stops at the empty root that ends the
    // list.
    for (const char* root = list.data(); *root; root += std::string_view(root).size() + 1)
        if (GetDriveTypeA(root) == DRIVE_CDROM) roots.emplace_back(root);
    return roots;
}

std::shared_ptr<MciDrive> MciDrive::open(const std::string& root) {
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(MCI_DEVTYPE_CD_AUDIO);
    open.lpstrElementName = root.c_str();
    // The device type is passed as an identifier in the pointer field (MCI_OPEN_TYPE_ID);
    // shareable, so other programs can still open the drive.
    if (mciSendCommandA(0, MCI_OPEN,
                        MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE,
                        reinterpret_cast<DWORD_PTR>(&open)) != 0)
        return nullptr;
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MSF;
    // Sets MSF, so every later status position and play bound is in MSF.
    mciSendCommandA(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT,
                    reinterpret_cast<DWORD_PTR>(&set));
    return std::shared_ptr<MciDrive>(new MciDrive(open.wDeviceID));
}

MciDrive::~MciDrive() {
    mciSendCommandA(device_, MCI_CLOSE, MCI_WAIT, 0);
}

std::optional<std::uint32_t> MciDrive::status(std::uint32_t item, int track) {
    MCI_STATUS_PARMS parms{};
    parms.dwItem = item;
    parms.dwTrack = DWORD(track);
    // Track 0 asks about the whole disc; a positive track adds MCI_TRACK.
    const DWORD flags = MCI_STATUS_ITEM | (track > 0 ? MCI_TRACK : 0);
    if (mciSendCommandA(device_, MCI_STATUS, flags, reinterpret_cast<DWORD_PTR>(&parms)) != 0)
        return std::nullopt;
    return std::uint32_t(parms.dwReturn);
}

std::optional<cd_audio::Toc> MciDrive::read_toc() {
    const auto count = status(MCI_STATUS_NUMBER_OF_TRACKS);
    // An empty disc and any failed query give no table.
    if (!count || *count == 0) return std::nullopt;
    cd_audio::Toc toc;
    for (int t = 1; t <= int(*count); ++t) {
        const auto start = status(MCI_STATUS_POSITION, t);
        if (!start) return std::nullopt;
        toc.track_starts.push_back(msf_sectors(*start));
    }
    const auto length = status(MCI_STATUS_LENGTH);
    if (!length) return std::nullopt;
    first_track_start_ = toc.track_starts.front();
    for (auto& s : toc.track_starts) s -= first_track_start_;
    // The disc length is converted without the track 1 shift.
    toc.leadout = msf_sectors(*length);
    return toc;
}

bool MciDrive::play(std::int32_t from, std::int32_t to) {
    MCI_PLAY_PARMS parms{};
    parms.dwFrom = sectors_msf(from + first_track_start_);
    parms.dwTo = sectors_msf(to + first_track_start_);
    return mciSendCommandA(device_, MCI_PLAY, MCI_FROM | MCI_TO,
                           reinterpret_cast<DWORD_PTR>(&parms)) == 0;
}

std::int32_t MciDrive::position() {
    const auto at = status(MCI_STATUS_POSITION);
    return at ? msf_sectors(*at) - first_track_start_ : 0;
}

std::int32_t MciDrive::halt() {
    const std::int32_t at = position();
    // The position is read before the stop, so halt returns where the play was.
    mciSendCommandA(device_, MCI_STOP, 0, 0);
    return at;
}

bool MciDrive::playing() {
    const auto mode = status(MCI_STATUS_MODE);
    return mode && *mode == MCI_MODE_PLAY;
}

bool MciDrive::move_tray(bool open) {
    MCI_SET_PARMS parms{};
    return mciSendCommandA(device_, MCI_SET, open ? MCI_SET_DOOR_OPEN : MCI_SET_DOOR_CLOSED,
                           reinterpret_cast<DWORD_PTR>(&parms)) == 0;
}

}  // namespace platform::cd
