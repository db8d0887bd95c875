/*
 * Plays a disc image's audio as a drive. read_toc reads the image once per tray closing and keeps
 * either the image or the reason it cannot be played. play hands a copy of the image to
 * ClockedPlay's thread, which runs run_play. run_play reads sectors eight at a time, waits for the
 * clock, queues them on WaveOutput's ring of four buffers, and reports the frames heard. halt and
 * move_tray stop any play first.
 */
#include "platform/win32/image_drive.h"

#include <windows.h>
// The multimedia declarations need windows.h's types first.
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "platform/cd_audio/disc_image_check.h"

namespace platform::cd {

namespace {

constexpr int kSectorsPerBuffer = 8;
constexpr int kBuffers = 4;  // about 0.4 s queued at the sound output

// The system's sound output for CD audio, or none: then every frame counts as heard at once.
class WaveOutput {
  public:
    // 16-bit stereo PCM at kSampleRate: one frame is 2 channels × 2 bytes, so block align is 4 and
    // bytes per second is kSampleRate × 4.
    explicit WaveOutput(bool try_device) {
        if (!try_device) return;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = kSampleRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = kSampleRate * 4;
        // A failed open leaves device_ null, so the object behaves as silent and write and played
        // take their no-device paths.
        if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
            device_ = nullptr;
        for (auto& b : buffers_) b.samples.resize(kSectorsPerBuffer * kFramesPerSector * 2);
    }
    ~WaveOutput() {
        if (!device_) return;
        // waveOutReset hands every queued buffer back, so the prepared headers can then be
        // unprepared before closing.
        waveOutReset(device_);
        for (auto& b : buffers_)
            if (b.header.dwFlags & WHDR_PREPARED)
                waveOutUnprepareHeader(device_, &b.header, sizeof b.header);
        waveOutClose(device_);
    }
    bool silent() const { return device_ == nullptr; }
    // Queues frames; false when every buffer is still playing (the caller waits a little).
    bool write(const std::int16_t* samples, std::size_t frames) {
        if (!device_) return true;
        // Buffers are reused in ring order; a prepared buffer not yet marked done is still queued,
        // so the caller must wait.
        Buffer& b = buffers_[next_];
        if ((b.header.dwFlags & WHDR_PREPARED) && !(b.header.dwFlags & WHDR_DONE)) return false;
        if (b.header.dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(device_, &b.header, sizeof b.header);
        std::copy(samples, samples + frames * 2, b.samples.data());
        // Cleared so the old flags do not carry over into the new prepare; frames must not exceed
        // the buffer's kSectorsPerBuffer sectors.
        b.header = {};
        b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
        b.header.dwBufferLength = DWORD(frames * 4);
        waveOutPrepareHeader(device_, &b.header, sizeof b.header);
        waveOutWrite(device_, &b.header, sizeof b.header);
        next_ = (next_ + 1) % kBuffers;
        return true;
    }
    // Frames the output has played since it opened; nullopt without a device.
    std::optional<long long> played() {
        if (!device_) return std::nullopt;
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        // A device that answers in a format other than samples counts as no answer.
        if (waveOutGetPosition(device_, &time, sizeof time) != MMSYSERR_NOERROR ||
            time.wType != TIME_SAMPLES)
            return std::nullopt;
        return time.u.sample;
    }

  private:
    struct Buffer {
        WAVEHDR header{};
        std::vector<std::int16_t> samples;
    };
    HWAVEOUT device_ = nullptr;
    std::array<Buffer, kBuffers> buffers_;
    int next_ = 0;
};

}  // namespace

std::shared_ptr<ImageDrive> ImageDrive::open(const std::string& path, bool audible) {
    std::error_code ec;
    // u8path takes the UTF-8 path; the error_code overload turns filesystem errors into false
    // instead of throwing.
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), ec)) return nullptr;
    return std::shared_ptr<ImageDrive>(new ImageDrive(path, audible));
}

ImageDrive::~ImageDrive() {
    halt();
}

std::optional<cd_audio::Toc> ImageDrive::read_toc() {
    // Read once per closing of the tray: a sheet mended meanwhile counts then.
    if (tray_open_) return std::nullopt;
    // Only the first call after the tray closed reads the file; later calls reuse the kept image
    // or reason.
    if (!read_) {
        read_ = true;
        image_.reset();
        why_not_playable_.clear();
        auto image = read_disc_image(path_);
        if (auto* why = std::get_if<std::string>(&image))
            why_not_playable_ = std::move(*why);
        else
            image_ = std::move(std::get<cd_audio::CueImage>(image));
    }
    if (!image_) return std::nullopt;
    return image_->disc.toc;
}

bool ImageDrive::play(std::int32_t from, std::int32_t to) {
    halt();
    // halt runs first, so at most one play is running; an empty or reversed range plays nothing.
    if (tray_open_ || !image_ || from >= to) return false;
    play_.start(from, to,
                [this, image = *image_](std::int32_t f, std::int32_t t) { run_play(f, t, image); });
    return true;
}

std::int32_t ImageDrive::position() {
    return play_.position();
}

bool ImageDrive::playing() {
    return play_.playing();
}

std::int32_t ImageDrive::halt() {
    return play_.halt();
}

bool ImageDrive::move_tray(bool open) {
    halt();
    tray_open_ = open;  // an image's tray is the layer's own
    // Cleared so the next read_toc after closing reads the file anew.
    read_ = false;
    image_.reset();
    why_not_playable_.clear();
    return true;
}

std::string ImageDrive::why_not_playable() {
    return tray_open_ ? std::string() : why_not_playable_;
}

void ImageDrive::run_play(std::int32_t from, std::int32_t to, cd_audio::CueImage image) {
    cd_audio::CueImageReader reader(std::move(image));
    WaveOutput out(audible_);
    std::vector<std::int16_t> buffer(kSectorsPerBuffer * kFramesPerSector * 2);
    long long written = 0;
    // Without a device position, every frame written counts as heard.
    auto heard = [&] { return out.played().value_or(written); };
    for (std::int32_t sector = from; sector < to && !play_.halt_requested();) {
        // The last group may be shorter: from 0 to 20 gives groups of 8, 8 and 4.
        const int n = std::min(kSectorsPerBuffer, to - sector);
        for (int i = 0; i < n; ++i) {
            std::int16_t* dst = buffer.data() + i * kFramesPerSector * 2;
            // An unreadable sector plays as silence rather than ending the play.
            if (!reader.read_sector(sector + i, dst))
                std::fill(dst, dst + kFramesPerSector * 2, std::int16_t(0));
        }
        // Never more than a little ahead of real time.
        play_.wait_for_clock(written);
        // Retries every 10 ms while all four buffers are still queued, and gives up only on halt.
        while (!play_.halt_requested() &&
               !out.write(buffer.data(), std::size_t(n) * kFramesPerSector))
            play_.wait(std::chrono::milliseconds(10));
        if (play_.halt_requested()) break;
        // Counted only once queued, so a halt during the wait does not count the group.
        written += static_cast<long long>(n) * kFramesPerSector;
        play_.set_heard(heard());
        sector += n;
    }
    // After the last write, waits until the output has played it; min keeps heard from passing the
    // end.
    while (!play_.halt_requested() && play_.heard() < written) {
        play_.wait(std::chrono::milliseconds(10));
        play_.set_heard(std::min(heard(), written));
    }
}

}  // namespace platform::cd
