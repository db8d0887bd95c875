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

constexpr int kSampleRate = 44100;
constexpr int kFramesPerSector = 588;
constexpr int kSectorsPerBuffer = 8;
constexpr int kBuffers = 4;  // about 0.4 s queued at the sound output
// How far ahead of the clock a play may write: a little more than what the output holds.
constexpr long long kLeadFrames = kSampleRate / 2;

// The system's sound output for CD audio, or none: then every frame counts as heard at once.
class WaveOutput {
  public:
    explicit WaveOutput(bool try_device) {
        if (!try_device) return;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = kSampleRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = kSampleRate * 4;
        if (waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
            device_ = nullptr;
        for (auto& b : buffers_) b.samples.resize(kSectorsPerBuffer * kFramesPerSector * 2);
    }
    ~WaveOutput() {
        if (!device_) return;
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
        Buffer& b = buffers_[next_];
        if ((b.header.dwFlags & WHDR_PREPARED) && !(b.header.dwFlags & WHDR_DONE)) return false;
        if (b.header.dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(device_, &b.header, sizeof b.header);
        std::copy(samples, samples + frames * 2, b.samples.data());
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
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), ec)) return nullptr;
    return std::shared_ptr<ImageDrive>(new ImageDrive(path, audible));
}

ImageDrive::~ImageDrive() {
    halt();
}

std::optional<cd_audio::Toc> ImageDrive::read_toc() {
    // Read once per closing of the tray: a sheet mended meanwhile counts then.
    if (tray_open_) return std::nullopt;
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

long long ImageDrive::clock_frames() const {
    const auto elapsed = std::chrono::steady_clock::now() - started_;
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * kSampleRate /
           1000000;
}

bool ImageDrive::play(std::int32_t from, std::int32_t to) {
    halt();
    if (tray_open_ || !image_ || from >= to) return false;
    from_ = from;
    to_ = to;
    halted_at_ = from;
    heard_frames_ = 0;
    halt_requested_ = false;
    started_ = std::chrono::steady_clock::now();
    worker_ = std::thread([this, from, to, image = *image_] { run_play(from, to, image); });
    return true;
}

std::int32_t ImageDrive::position() {
    if (!worker_.joinable()) return halted_at_;
    const long long heard = std::min(heard_frames_.load(), clock_frames());
    return static_cast<std::int32_t>(std::min<long long>(from_ + heard / kFramesPerSector, to_));
}

bool ImageDrive::playing() {
    return worker_.joinable() && position() < to_;
}

std::int32_t ImageDrive::halt() {
    if (!worker_.joinable()) return halted_at_;
    halted_at_ = position();
    {
        const std::lock_guard lock(halt_mutex_);
        halt_requested_ = true;
    }
    halt_wake_.notify_all();
    worker_.join();
    return halted_at_;
}

bool ImageDrive::move_tray(bool open) {
    halt();
    tray_open_ = open;  // an image's tray is the layer's own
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
    auto heard = [&] { return out.played().value_or(written); };
    auto wait = [&](std::chrono::microseconds pause) {
        std::unique_lock lock(halt_mutex_);
        halt_wake_.wait_for(lock, pause, [&] { return halt_requested_.load(); });
    };
    for (std::int32_t sector = from; sector < to && !halt_requested_;) {
        const int n = std::min(kSectorsPerBuffer, to - sector);
        for (int i = 0; i < n; ++i) {
            std::int16_t* dst = buffer.data() + i * kFramesPerSector * 2;
            if (!reader.read_sector(sector + i, dst))
                std::fill(dst, dst + kFramesPerSector * 2, std::int16_t(0));
        }
        // Never more than a little ahead of real time.
        for (long long ahead;
             !halt_requested_ && (ahead = written - clock_frames() - kLeadFrames) > 0;)
            wait(std::chrono::microseconds(ahead * 1000000 / kSampleRate + 1000));
        while (!halt_requested_ && !out.write(buffer.data(), std::size_t(n) * kFramesPerSector))
            wait(std::chrono::milliseconds(10));
        if (halt_requested_) break;
        written += static_cast<long long>(n) * kFramesPerSector;
        heard_frames_ = heard();
        sector += n;
    }
    while (!halt_requested_ && heard_frames_ < written) {
        wait(std::chrono::milliseconds(10));
        heard_frames_ = std::min(heard(), written);
    }
}

}  // namespace platform::cd
