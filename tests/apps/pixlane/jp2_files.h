// JP2 files written box by box around a codestream that the codec's encoder made: the
// header boxes the encoder never writes (a palette, a component mapping, channel
// definitions), for the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace pixlane::jp2 {

// The colour spaces a colour box names.
inline constexpr uint32_t kSrgb = 16;
inline constexpr uint32_t kGrey = 17;

// Channel types in a definition box.
inline constexpr uint16_t kColour = 0;
inline constexpr uint16_t kOpacity = 1;
inline constexpr uint16_t kNoType = 65535;

inline void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline std::vector<uint8_t> box(std::string_view type, const std::vector<uint8_t>& content) {
    std::vector<uint8_t> out;
    put(out, 8 + content.size(), 4);
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// A palette of `columns` columns of `bits` bits each (unsigned), entries row after row.
inline std::vector<uint8_t> palette_box(const std::vector<std::vector<uint32_t>>& entries,
                                        int bits) {
    std::vector<uint8_t> c;
    const size_t columns = entries.empty() ? 0 : entries[0].size();
    put(c, entries.size(), 2);
    put(c, columns, 1);
    for (size_t i = 0; i < columns; ++i) put(c, static_cast<uint64_t>(bits - 1), 1);
    for (const auto& entry : entries)
        for (uint32_t v : entry) put(c, v, (bits + 7) / 8);
    return box("pclr", c);
}

struct Mapping {
    int component;
    int column;  // < 0: the component as it is
};
inline std::vector<uint8_t> mapping_box(std::initializer_list<Mapping> channels) {
    std::vector<uint8_t> c;
    for (const Mapping& m : channels) {
        put(c, static_cast<uint64_t>(m.component), 2);
        put(c, m.column >= 0 ? 1 : 0, 1);
        put(c, static_cast<uint64_t>(m.column >= 0 ? m.column : 0), 1);
    }
    return box("cmap", c);
}

struct Definition {
    int channel;
    uint16_t type;
    uint16_t colour;
};
inline std::vector<uint8_t> definition_box(std::initializer_list<Definition> channels) {
    std::vector<uint8_t> c;
    put(c, channels.size(), 2);
    for (const Definition& d : channels) {
        put(c, static_cast<uint64_t>(d.channel), 2);
        put(c, d.type, 2);
        put(c, d.colour, 2);
    }
    return box("cdef", c);
}

// A whole JP2 file: signature, file type, a header of the image header, the colour box and
// `extra` boxes, then the codestream of `components` 8-bit components.
inline std::vector<uint8_t> file_around(const std::vector<uint8_t>& codestream, int width,
                                        int height, int components, uint32_t colour_space,
                                        std::initializer_list<std::vector<uint8_t>> extra) {
    std::vector<uint8_t> out = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    const std::vector<uint8_t> type =
        box("ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
    out.insert(out.end(), type.begin(), type.end());
    std::vector<uint8_t> image_header;
    put(image_header, static_cast<uint64_t>(height), 4);
    put(image_header, static_cast<uint64_t>(width), 4);
    put(image_header, static_cast<uint64_t>(components), 2);
    constexpr int kEightBitsUnsigned = 7;
    constexpr int kWaveletCompression = 7;
    image_header.insert(image_header.end(), {kEightBitsUnsigned, kWaveletCompression, 0, 0});
    std::vector<uint8_t> colour = {1, 0, 0};  // an enumerated colour space
    put(colour, colour_space, 4);
    std::vector<uint8_t> header = box("ihdr", image_header);
    const std::vector<uint8_t> colour_box = box("colr", colour);
    header.insert(header.end(), colour_box.begin(), colour_box.end());
    for (const auto& b : extra) header.insert(header.end(), b.begin(), b.end());
    const std::vector<uint8_t> header_box = box("jp2h", header);
    out.insert(out.end(), header_box.begin(), header_box.end());
    const std::vector<uint8_t> stream = box("jp2c", codestream);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

}  // namespace pixlane::jp2
