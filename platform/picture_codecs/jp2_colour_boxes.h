// The boxes of a JP2 file's header that say how the codestream's components become the
// picture's colours: a palette (`pclr`), the mapping of channels to components and palette
// columns (`cmap`), and which channel is which colour or an opacity (`cdef`). The decoder
// reads them itself and applies them to the decoded samples, so that palette indices are
// turned into colours before anything averages them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A palette: `entries` rows of `columns` values, each already in 8 bits.
struct Jp2Palette {
    int entries = 0;
    int columns = 0;
    std::vector<uint8_t> values;  // row after row
    uint8_t at(int entry, int column) const {
        return values[static_cast<size_t>(entry) * static_cast<size_t>(columns) +
                      static_cast<size_t>(column)];
    }
};

// One channel of the picture: a codestream component's samples as they are (column < 0), or
// the palette column that the component's samples index.
struct Jp2Channel {
    int component = 0;
    int column = -1;
};

enum class Jp2ChannelType { Colour, Opacity, PremultipliedOpacity, Unspecified };

// What one channel is. `colour` is 1, 2, 3 for the first, second and third colour of the
// picture's colour space, 0 for the whole picture, 65535 for none.
struct Jp2ChannelDefinition {
    int channel = 0;
    Jp2ChannelType type = Jp2ChannelType::Unspecified;
    int colour = 0;
};

struct Jp2ColourBoxes {
    std::optional<Jp2Palette> palette;
    std::vector<Jp2Channel> mapping;                // empty: no mapping box
    std::vector<Jp2ChannelDefinition> definitions;  // empty: no definition box
};

// Whether `file` starts as a JP2 file does (not a bare codestream).
bool is_jp2_file(std::span<const uint8_t> file);

// The colour boxes of a JP2 file (none of them for a bare codestream). Nothing, with the
// reason in `error`, when a box is damaged.
std::optional<Jp2ColourBoxes> read_jp2_colour_boxes(std::span<const uint8_t> file,
                                                    std::string* error);

// The picture's colour channels in order (one for grey, three for colour) as the boxes say,
// for a codestream of `components` components. Nothing, with the reason in `error`, when the
// boxes name components, columns or channels that are not there.
std::optional<std::vector<Jp2Channel>> jp2_colour_channels(const Jp2ColourBoxes& boxes,
                                                           int components, std::string* error);

}  // namespace platform
