/*
 * Scripted drives whose plays advance with a clock the test moves by hand. insert_disc builds a
 * table of contents from track lengths. read_toc gives it only with the tray shut and no loading
 * reads left. play records each request and stamps the clock time, and position turns the time
 * elapsed since then into sectors. FakeCdAudio makes one drive per root, all on its one clock, and
 * hands them to a TransportLayer through an opener that maps each root to its drive.
 */
#include "shared/cd_audio/fake_drive.h"

#include <algorithm>

#include "shared/cd_audio/transport_layer.h"

namespace cd_audio {

// Each track starts where the ones before it end: lengths {3, 2} give starts 0 and
// 3*kFramesPerSecond, and a leadout of 5*kFramesPerSecond.
void FakeDrive::insert_disc(const std::vector<int>& track_seconds) {
    Toc toc;
    std::int32_t sector = 0;
    for (int seconds : track_seconds) {
        toc.track_starts.push_back(sector);
        sector += seconds * kFramesPerSecond;
    }
    toc.leadout = sector;
    disc_ = toc;
    why_not_playable_.clear();
}

std::optional<Toc> FakeDrive::read_toc() {
    if (tray_open_ || !disc_) return std::nullopt;
    // The loading countdown is only spent while a disc sits behind a closed tray, so reads made
    // with the tray open or no disc leave it intact.
    if (loading_reads_ > 0) {
        --loading_reads_;
        return std::nullopt;
    }
    return disc_;
}

std::int32_t FakeDrive::position() const {
    if (!active_) return halted_at_;
    // Elapsed milliseconds become frames, truncated, and the result is capped at the play's end.
    // Once halted, the position stays where halt froze it.
    const long long played = (clock_.now_ms() - started_ms_) * kFramesPerSecond / 1000;
    return static_cast<std::int32_t>(std::min<long long>(play_.from + played, play_.to));
}

bool FakeDrive::play(std::int32_t from, std::int32_t to) {
    if (tray_open_ || !disc_) return false;
    play_ = {from, to};
    plays_.push_back(play_);
    started_ms_ = clock_.now_ms();
    active_ = true;
    return true;
}

std::int32_t FakeDrive::halt() {
    halted_at_ = position();
    active_ = false;
    ++halts_;
    return halted_at_;
}

bool FakeDrive::move_tray(bool open) {
    if (active_) halt();
    tray_open_ = open;
    return true;
}

FakeCdAudio::FakeCdAudio(std::vector<std::string> roots) {
    for (size_t i = 0; i < roots.size(); ++i) drives.push_back(std::make_shared<FakeDrive>(clock));
    // The opener holds its own copies of the roots and the drive pointers. A root found at index i
    // opens drives[i] unless that drive's is_cd is false.
    auto opener = [roots,
                   drives = drives](const std::string& root) -> std::shared_ptr<DiscTransport> {
        auto it = std::find(roots.begin(), roots.end(), root);
        if (it == roots.end() || !drives[it - roots.begin()]->is_cd) return nullptr;
        return drives[it - roots.begin()];
    };
    layer = std::make_unique<TransportLayer>(roots, opener);
}

}  // namespace cd_audio
