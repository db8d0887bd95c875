// How the stand-in compiler packs a source into a runnable program: a copy of the stand-in
// runtime with the source appended, then its length (8 bytes, little-endian) and a mark; and
// how the stand-ins read the files they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/regular_file.h"

namespace stand_in {

// Far more than any source, options file or packed program the stand-ins meet.
inline constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

// A plain file's bytes; nothing when it is missing, no plain file or unreadable.
inline std::optional<std::string> read_file(const std::string& path) {
    const platform::FileContents file = platform::read_regular_file(path, kMaxFileBytes);
    if (!file) return std::nullopt;
    return std::string(file.bytes.begin(), file.bytes.end());
}

// The system the stand-ins were built for, as the compiler's banner names it.
#ifdef _WIN32
inline constexpr std::string_view kSystemName = "Windows";
#else
inline constexpr std::string_view kSystemName = "Linux";
#endif

// Whether a stand-in may show a window: on Windows always; on Linux only with a display,
// else it prints what the window would say.
inline bool can_show_windows() {
#ifdef _WIN32
    return true;
#else
    const char* display = std::getenv("DISPLAY");
    return display && *display;
#endif
}

inline constexpr std::string_view kSourceMark = "QPBSRC01";

inline std::string pack_program(const std::string& runtime, const std::string& source) {
    std::string program = runtime + source;
    uint64_t size = source.size();
    for (int i = 0; i < 8; ++i) program += static_cast<char>((size >> (8 * i)) & 0xFF);
    return program + std::string(kSourceMark);
}

inline std::optional<std::string> unpack_source(const std::string& program) {
    const size_t tail = 8 + kSourceMark.size();
    if (program.size() < tail ||
        program.compare(program.size() - kSourceMark.size(), kSourceMark.size(), kSourceMark) != 0)
        return std::nullopt;
    uint64_t size = 0;
    for (int i = 0; i < 8; ++i)
        size |=
            static_cast<uint64_t>(static_cast<unsigned char>(program[program.size() - tail + i]))
            << (8 * i);
    if (size > program.size() - tail) return std::nullopt;
    return program.substr(program.size() - tail - size, size);
}

}  // namespace stand_in
