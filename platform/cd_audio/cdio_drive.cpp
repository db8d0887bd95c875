#include "platform/cd_audio/cdio_drive.h"

#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/cd_audio/disc_image_check.h"
#include "platform/cd_audio/pcm_output.h"
#include "shared/cd_audio/cue_image.h"

namespace platform::cd {

namespace {

driver_id_t driver_for(const std::string& root) {
    auto ends = [&](const char* suffix) {
        const std::string s = suffix;
        if (root.size() <= s.size()) return false;
        std::string tail = root.substr(root.size() - s.size());
        std::transform(tail.begin(), tail.end(), tail.begin(), ::tolower);
        return tail == s;
    };
    if (ends(".cue")) return DRIVER_BINCUE;
    if (ends(".toc")) return DRIVER_CDRDAO;
    return DRIVER_DEVICE;
}

struct CdioHandle {
    CdIo_t* p = nullptr;
    CdioHandle(const std::string& root, driver_id_t driver) : p(cdio_open(root.c_str(), driver)) {}
    ~CdioHandle() {
        if (p) cdio_destroy(p);
    }
    CdioHandle(const CdioHandle&) = delete;
    CdioHandle& operator=(const CdioHandle&) = delete;
};

std::optional<cd_audio::Toc> toc_of(CdIo_t* p) {
    const track_t first = cdio_get_first_track_num(p);
    const track_t count = cdio_get_num_tracks(p);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return std::nullopt;
    cd_audio::Toc toc;
    for (track_t t = first; t < first + count; ++t) {
        const lsn_t lsn = cdio_get_track_lsn(p, t);
        if (lsn == CDIO_INVALID_LSN) return std::nullopt;
        toc.track_starts.push_back(lsn);
    }
    const lsn_t leadout = cdio_get_track_lsn(p, CDIO_CDROM_LEADOUT_TRACK);
    if (leadout == CDIO_INVALID_LSN) return std::nullopt;
    toc.leadout = leadout;
    return toc;
}

// How far ahead of the clock a play may write: a little more than the device buffer.
constexpr long long kLeadFrames = kSampleRate * 3 / 10;
constexpr int kSectorsPerRead = 8;

}  // namespace

// Disc images (a cue sheet, a .toc) are read by the family's own readers, the same on every
// platform, with their files found beside the sheet: libcdio's cue reader takes the audio from
// a file named like the sheet, whatever the sheet names, and its .toc reader looks for the
// files from the current folder. The drives go through libcdio.
struct CdioDrive::Source {
    std::string root;
    driver_id_t driver;
    std::unique_ptr<CdioHandle> handle;     // a drive's; none for an image
    std::optional<cd_audio::CueImage> cue;  // an image as last read; none while unusable
    bool image() const { return driver != DRIVER_DEVICE; }
};

std::shared_ptr<CdioDrive> CdioDrive::open(const std::string& root, const std::string& pcm) {
    auto source = std::make_unique<Source>();
    source->root = root;
    source->driver = driver_for(root);
    if (source->image()) {
        // A sheet that is there is a drive; whether it can be played is its disc's affair.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(root, ec)) return nullptr;
    } else {
        source->handle = std::make_unique<CdioHandle>(root, source->driver);
        if (!source->handle->p) return nullptr;
    }
    return std::shared_ptr<CdioDrive>(new CdioDrive(std::move(source), pcm));
}

CdioDrive::CdioDrive(std::unique_ptr<Source> source, std::string pcm)
    : source_(std::move(source)), pcm_(std::move(pcm)), play_(kLeadFrames) {}

CdioDrive::~CdioDrive() {
    halt();
}

std::optional<cd_audio::Toc> CdioDrive::read_toc() {
    if (source_->image()) {
        // Read once per closing of the image's tray: a sheet mended meanwhile counts then.
        if (tray_open_) return std::nullopt;
        if (!image_read_) {
            image_read_ = true;
            toc_ = read_image_toc();
        }
        return toc_;
    }
    // A drive: the player asks many times a second, so the drive is asked about its disc at
    // most four times a second, and reopened when the disc changed or none was readable.
    const auto now = std::chrono::steady_clock::now();
    if (now >= next_media_check_) {
        next_media_check_ = now + std::chrono::milliseconds(250);
        const bool changed = !toc_ || cdio_get_media_changed(source_->handle->p) != 0;
        if (changed && !active_) {
            source_->handle = std::make_unique<CdioHandle>(source_->root, source_->driver);
            toc_ = source_->handle->p ? toc_of(source_->handle->p) : std::nullopt;
        }
    }
    return toc_;
}

std::optional<cd_audio::Toc> CdioDrive::read_image_toc() {
    source_->cue.reset();
    why_not_playable_.clear();
    auto image = read_disc_image(source_->root);
    if (auto* why = std::get_if<std::string>(&image)) {
        // The drive reads as not ready; the player asks why and tells the user.
        why_not_playable_ = std::move(*why);
        return std::nullopt;
    }
    source_->cue = std::move(std::get<cd_audio::CueImage>(image));
    return source_->cue->disc.toc;
}

bool CdioDrive::play(std::int32_t from, std::int32_t to) {
    halt();
    if (tray_open_ || from >= to) return false;
    active_ = true;
    std::optional<cd_audio::CueImage> cue = source_->cue;  // the play thread reads its own copy
    play_.start(from, to, [this, cue = std::move(cue)](std::int32_t f, std::int32_t t) mutable {
        run_play(f, t, std::move(cue));
    });
    return true;
}

std::int32_t CdioDrive::position() {
    return play_.position();
}

bool CdioDrive::playing() {
    return play_.playing();
}

std::int32_t CdioDrive::halt() {
    const std::int32_t at = play_.halt();
    active_ = false;
    audible_ = false;
    return at;
}

std::string CdioDrive::why_not_playable() {
    return tray_open_ ? std::string() : why_not_playable_;
}

bool CdioDrive::move_tray(bool open) {
    halt();
    toc_.reset();
    why_not_playable_.clear();
    image_read_ = false;
    if (source_->image()) {
        tray_open_ = open;  // an image's tray is the layer's own
        return true;
    }
    driver_return_code_t rc;
    if (open) {
        rc = cdio_eject_media_drive(source_->root.c_str());
    } else {
        rc = cdio_close_tray(source_->root.c_str(), nullptr);
    }
    next_media_check_ = {};
    return rc == DRIVER_OP_SUCCESS;
}

// The play thread: its own libcdio handle and paranoia reader (or its own image reader),
// so it shares nothing with the requests on the player's thread but the atomics.
void CdioDrive::run_play(std::int32_t from, std::int32_t to,
                         std::optional<cd_audio::CueImage> cue) {
    std::optional<cd_audio::CueImageReader> cue_reader;
    if (cue) cue_reader.emplace(std::move(*cue));
    std::unique_ptr<CdioHandle> cdio;
    if (!source_->image()) cdio = std::make_unique<CdioHandle>(source_->root, source_->driver);
    PcmOutput out(pcm_);
    audible_ = !out.silent();

    cdrom_drive_t* drive = nullptr;
    cdrom_paranoia_t* paranoia = nullptr;
    if (cdio && cdio->p) {
        drive = cdio_cddap_identify_cdio(cdio->p, CDDA_MESSAGE_FORGETIT, nullptr);
        if (drive && cdio_cddap_open(drive) == 0) {
            paranoia = cdio_paranoia_init(drive);
            cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
            cdio_paranoia_seek(paranoia, from, SEEK_SET);
        }
    }

    std::vector<std::int16_t> buffer(kSectorsPerRead * kFramesPerSector * 2);
    long long written = 0;
    for (std::int32_t sector = from; sector < to && !play_.halt_requested();) {
        const int n = std::min(kSectorsPerRead, to - sector);
        for (int i = 0; i < n; ++i) {
            std::int16_t* dst = buffer.data() + i * kFramesPerSector * 2;
            if (cue_reader) {
                if (!cue_reader->read_sector(sector + i, dst))
                    std::fill(dst, dst + kFramesPerSector * 2, 0);
                continue;
            }
            const std::int16_t* read = paranoia ? cdio_paranoia_read(paranoia, nullptr) : nullptr;
            if (read)
                std::copy(read, read + kFramesPerSector * 2, dst);
            else if (!cdio || !cdio->p ||
                     cdio_read_audio_sector(cdio->p, dst, sector + i) != DRIVER_OP_SUCCESS)
                std::fill(dst, dst + kFramesPerSector * 2, 0);
        }
        // Never more than a little ahead of real time.
        play_.wait_for_clock(written);
        if (play_.halt_requested()) break;
        out.write(buffer.data(), static_cast<std::size_t>(n) * kFramesPerSector);
        written += static_cast<long long>(n) * kFramesPerSector;
        play_.set_heard(written - out.queued());
        sector += n;
    }
    // Let the rest be heard, keeping the heard count current for the position.
    while (!play_.halt_requested() && play_.heard() < written) {
        play_.wait(std::chrono::milliseconds(10));
        play_.set_heard(written - out.queued());
    }
    if (play_.halt_requested()) out.drop();

    if (paranoia) cdio_paranoia_free(paranoia);
    if (drive) cdio_cddap_close_no_free_cdio(drive);
}

}  // namespace platform::cd
