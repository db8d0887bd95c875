// Writes a small audio-CD image for the tests: a .bin of generated tones (one per track)
// and its .cue sheet.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace discotrel_test {

// Answers the path of the .cue file written into folder.
inline std::string write_cue_bin_image(const std::filesystem::path& folder,
                                       const std::vector<int>& track_seconds) {
    std::filesystem::create_directories(folder);
    std::ofstream bin(folder / "disc.bin", std::ios::binary);
    std::string cue = "FILE \"disc.bin\" BINARY\n";
    long sector = 0;
    for (size_t t = 0; t < track_seconds.size(); ++t) {
        char entry[96];
        std::snprintf(entry, sizeof entry, "  TRACK %02zu AUDIO\n    INDEX 01 %02ld:%02ld:%02ld\n",
                      t + 1, sector / 4500, sector / 75 % 60, sector % 75);
        cue += entry;
        const double hz = 220.0 * double(t + 1);
        const long frames = track_seconds[t] * 44100L;
        std::vector<std::int16_t> samples(size_t(frames) * 2);
        for (long i = 0; i < frames; ++i) {
            const auto v = std::int16_t(6000 * std::sin(2 * M_PI * hz * double(i) / 44100.0));
            samples[2 * i] = samples[2 * i + 1] = v;  // little-endian on this machine
        }
        bin.write(reinterpret_cast<const char*>(samples.data()),
                  std::streamsize(samples.size() * 2));
        sector += track_seconds[t] * 75L;
    }
    std::ofstream(folder / "disc.cue") << cue;
    return (folder / "disc.cue").string();
}

}  // namespace discotrel_test
