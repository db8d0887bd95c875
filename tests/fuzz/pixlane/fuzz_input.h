// Fuzz inputs for the picture loaders come in two forms, chosen by the first byte:
// - even: the rest is the file itself (after the kind's signature, so every run reaches the
//   kind's reader);
// - odd: the rest is a list of patches (two offset bytes, one value byte) applied to a small
//   valid file of the kind, so the fuzzer starts deep inside real files even from an empty
//   corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Small enough that one run stays well under the fuzzer's time-out even for pictures whose
// header claims the largest size that is accepted; the code paths are those of real loads.
inline constexpr uint64_t kFuzzMaxPixels = 1'000'000;

inline std::vector<uint8_t> fuzz_file(const uint8_t* data, size_t size,
                                      const std::vector<uint8_t>& signature,
                                      const std::vector<uint8_t>& valid) {
    if (size == 0) return {};
    std::vector<uint8_t> file;
    if (data[0] % 2 == 0) {
        file = signature;
        file.insert(file.end(), data + 1, data + size);
        return file;
    }
    file = valid;
    if (file.empty()) return file;
    for (size_t i = 1; i + 3 <= size; i += 3) {
        const size_t at = (data[i] | data[i + 1] << 8) % file.size();
        file[at] = data[i + 2];
    }
    // A trailing single byte cuts the file short, as a broken download would.
    if ((size - 1) % 3 == 1) file.resize(file.size() * data[size - 1] / 256);
    return file;
}
