// A scripted drive for tests: a disc (or none) with given track lengths, a tray, a loading
// state after the tray closes, and a clock the test moves by hand. Plays advance with the
// clock. Portable; built into the layer exactly as a real drive is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shared/cd_audio/cd_audio.h"
#include "shared/cd_audio/disc_transport.h"

namespace cd_audio {

class ManualClock {
  public:
    long long now_ms() const { return now_ms_; }
    void advance_ms(long long ms) { now_ms_ += ms; }

  private:
    long long now_ms_ = 0;
};

class FakeDrive : public DiscTransport {
  public:
    struct Play {
        std::int32_t from, to;
    };

    explicit FakeDrive(const ManualClock& clock) : clock_(clock) {}

    bool is_cd = true;  // false: the root is no CD drive and cannot be opened

    // Script: a disc with these track lengths in seconds, or no disc.
    void insert_disc(const std::vector<int>& track_seconds);
    // A disc with exactly this table of contents, sound or not.
    void insert_toc(const Toc& toc) {
        disc_ = toc;
        why_not_playable_.clear();
    }
    void remove_disc() {
        disc_.reset();
        why_not_playable_.clear();
    }
    // No disc that can be played, and the drive tells why (as a broken disc image does).
    void insert_unplayable(std::string why) {
        disc_.reset();
        why_not_playable_ = std::move(why);
    }
    // The next n reads of the table of contents fail, as while a drive loads a disc.
    void loading(int reads) { loading_reads_ = reads; }
    // Opens the tray by hand, outside the layer (the toc can no longer be read).
    void open_by_hand() { tray_open_ = true; }

    // What happened to the drive.
    const std::vector<Play>& plays() const { return plays_; }
    int halts() const { return halts_; }
    bool tray_open() const { return tray_open_; }
    bool running() const { return active_ && position() < play_.to; }

    std::optional<Toc> read_toc() override;
    bool play(std::int32_t from, std::int32_t to) override;
    std::int32_t halt() override;
    std::int32_t position() override { return static_cast<const FakeDrive*>(this)->position(); }
    bool playing() override { return running(); }
    bool move_tray(bool open) override;
    std::string why_not_playable() override { return tray_open_ ? "" : why_not_playable_; }

  private:
    std::int32_t position() const;

    const ManualClock& clock_;
    std::optional<Toc> disc_;
    std::string why_not_playable_;
    int loading_reads_ = 0;
    bool tray_open_ = false;
    bool active_ = false;
    Play play_{0, 0};
    long long started_ms_ = 0;
    std::int32_t halted_at_ = 0;
    std::vector<Play> plays_;
    int halts_ = 0;
};

// A layer of fake drives, one per root; the drives stay the test's to script.
struct FakeCdAudio {
    explicit FakeCdAudio(std::vector<std::string> roots);
    ManualClock clock;
    std::vector<std::shared_ptr<FakeDrive>> drives;  // one per root, in order
    std::unique_ptr<CdAudio> layer;
};

}  // namespace cd_audio
