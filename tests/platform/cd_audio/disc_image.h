// Writes small audio-CD images for the tests: generated tones (one per track) in one .bin for
// the whole disc or in one file per track (raw or WAVE), and the .cue sheet that names them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "shared/text/utf8_path.h"

namespace discotrel_test {

struct ImageFiles {
    std::string bin_name = "disc.bin";  // the one file of the whole disc
    bool file_per_track = false;        // "track01.bin", … each starting at INDEX 01 00:00:00
    bool wave = false;                  // per-track files as RIFF WAVE ("track01.wav", …)
};

// The 16-bit stereo samples (little-endian bytes) of track t's tone, seconds long.
inline std::string tone_bytes(size_t track, int seconds) {
    const double hz = 220.0 * double(track + 1);
    const long frames = seconds * 44100L;
    std::vector<std::int16_t> samples(size_t(frames) * 2);
    for (long i = 0; i < frames; ++i) {
        const auto v =
            std::int16_t(6000 * std::sin(2 * std::numbers::pi * hz * double(i) / 44100.0));
        samples[2 * i] = samples[2 * i + 1] = v;  // little-endian on this machine
    }
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// A WAVE file's 44-byte header for that many bytes of 44.1 kHz 16-bit stereo PCM.
inline std::string wave_header(std::uint32_t data_bytes) {
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(v >> (8 * i) & 0xff);
        return s;
    };
    return "RIFF" + le(36 + data_bytes, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(2, 2) +
           le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(data_bytes, 4);
}

// Answers the path of the .cue file ("disc.cue") written into folder.
inline std::string write_cue_image(const std::filesystem::path& folder,
                                   const std::vector<int>& track_seconds,
                                   const ImageFiles& files = {}) {
    std::filesystem::create_directories(folder);
    std::string cue;
    std::ofstream bin;
    if (!files.file_per_track) {
        bin.open(folder / files.bin_name, std::ios::binary);
        cue = "FILE \"" + files.bin_name + "\" BINARY\n";
    }
    long sector = 0;
    for (size_t t = 0; t < track_seconds.size(); ++t) {
        const std::string audio = tone_bytes(t, track_seconds[t]);
        char entry[160];
        if (files.file_per_track) {
            char name[32];
            std::snprintf(name, sizeof name, "track%02zu.%s", t + 1, files.wave ? "wav" : "bin");
            std::ofstream out(folder / name, std::ios::binary);
            if (files.wave) out << wave_header(std::uint32_t(audio.size()));
            out << audio;
            std::snprintf(entry, sizeof entry,
                          "FILE \"%s\" %s\n  TRACK %02zu AUDIO\n    INDEX 01 00:00:00\n", name,
                          files.wave ? "WAVE" : "BINARY", t + 1);
        } else {
            std::snprintf(entry, sizeof entry,
                          "  TRACK %02zu AUDIO\n    INDEX 01 %02ld:%02ld:%02ld\n", t + 1,
                          sector / 4500, sector / 75 % 60, sector % 75);
            bin << audio;
        }
        cue += entry;
        sector += track_seconds[t] * 75L;
    }
    std::ofstream(folder / "disc.cue") << cue;
    return text::utf8_from_path(folder / "disc.cue");
}

// The usual image: disc.cue with one disc.bin beside it.
inline std::string write_cue_bin_image(const std::filesystem::path& folder,
                                       const std::vector<int>& track_seconds) {
    return write_cue_image(folder, track_seconds);
}

}  // namespace discotrel_test
