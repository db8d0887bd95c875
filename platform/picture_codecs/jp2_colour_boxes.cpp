#include "platform/picture_codecs/jp2_colour_boxes.h"

#include <algorithm>
#include <cstring>

#include "platform/picture_codecs/sample_depth.h"

namespace platform {
namespace {

constexpr uint8_t kJp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};

// The most entries and columns a palette may have, and the deepest value it may hold.
constexpr int kMostPaletteEntries = 1024;
constexpr int kMostPaletteColumns = 255;
constexpr int kDeepestPaletteValue = 38;

// A channel definition's types of opacity; a mapping's word for a palette column.
constexpr uint32_t kOpacity = 1;
constexpr uint32_t kPremultipliedOpacity = 2;
constexpr uint32_t kMapsThroughPalette = 1;

uint32_t type_of(const char (&name)[5]) {
    return uint32_t{static_cast<uint8_t>(name[0])} << 24 |
           uint32_t{static_cast<uint8_t>(name[1])} << 16 |
           uint32_t{static_cast<uint8_t>(name[2])} << 8 | static_cast<uint8_t>(name[3]);
}

// Big-endian numbers read from a span, failing instead of reading past its end.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool has(size_t n) const { return bytes_.size() - at_ >= n; }
    uint64_t number(size_t n) {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v = v << 8 | bytes_[at_ + i];
        at_ += n;
        return v;
    }
    void skip(size_t n) { at_ += n; }
    size_t at() const { return at_; }
    size_t left() const { return bytes_.size() - at_; }

  private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

struct Box {
    uint32_t type;
    std::span<const uint8_t> content;
};

// The boxes laid one after the other in `bytes`; false when a box's length runs past them.
bool boxes_in(std::span<const uint8_t> bytes, std::vector<Box>& out) {
    Reader r(bytes);
    while (r.left() > 0) {
        if (!r.has(8)) return false;
        uint64_t length = r.number(4);
        const auto type = static_cast<uint32_t>(r.number(4));
        size_t header = 8;
        if (length == 1) {  // the length follows as 64 bits
            if (!r.has(8)) return false;
            length = r.number(8);
            header = 16;
        } else if (length == 0) {  // the box runs to the end
            length = header + r.left();
        }
        if (length < header || length - header > r.left()) return false;
        const size_t size = static_cast<size_t>(length - header);
        out.push_back({type, bytes.subspan(r.at(), size)});
        r.skip(size);
    }
    return true;
}

std::optional<Jp2Palette> read_palette(std::span<const uint8_t> content) {
    Reader r(content);
    if (!r.has(3)) return std::nullopt;
    Jp2Palette p;
    p.entries = static_cast<int>(r.number(2));
    p.columns = static_cast<int>(r.number(1));
    if (p.entries < 1 || p.entries > kMostPaletteEntries || p.columns < 1 ||
        p.columns > kMostPaletteColumns || !r.has(static_cast<size_t>(p.columns)))
        return std::nullopt;
    std::vector<int> depth(static_cast<size_t>(p.columns));
    std::vector<bool> is_signed(depth.size());
    for (size_t c = 0; c < depth.size(); ++c) {
        const auto b = static_cast<int>(r.number(1));
        depth[c] = (b & 0x7F) + 1;
        is_signed[c] = (b & 0x80) != 0;
        if (depth[c] > kDeepestPaletteValue) return std::nullopt;
    }
    p.values.reserve(static_cast<size_t>(p.entries) * depth.size());
    for (int e = 0; e < p.entries; ++e)
        for (size_t c = 0; c < depth.size(); ++c) {
            const size_t bytes = static_cast<size_t>(depth[c] + 7) / 8;
            if (!r.has(bytes)) return std::nullopt;
            int64_t v = static_cast<int64_t>(r.number(bytes));
            if (is_signed[c] && (v >> (depth[c] - 1)) & 1) v -= int64_t{1} << depth[c];
            p.values.push_back(static_cast<uint8_t>(sample_to_8_bits(v, depth[c], is_signed[c])));
        }
    return p;
}

bool read_mapping(std::span<const uint8_t> content, std::vector<Jp2Channel>& out) {
    if (content.empty() || content.size() % 4 != 0) return false;
    Reader r(content);
    while (r.left() > 0) {
        Jp2Channel c;
        c.component = static_cast<int>(r.number(2));
        const uint64_t how = r.number(1);
        const auto column = static_cast<int>(r.number(1));
        if (how > kMapsThroughPalette) return false;
        c.column = how == kMapsThroughPalette ? column : -1;
        out.push_back(c);
    }
    return true;
}

bool read_definitions(std::span<const uint8_t> content, std::vector<Jp2ChannelDefinition>& out) {
    Reader r(content);
    if (!r.has(2)) return false;
    const auto n = static_cast<size_t>(r.number(2));
    if (n == 0 || r.left() != n * 6) return false;
    for (size_t i = 0; i < n; ++i) {
        Jp2ChannelDefinition d;
        d.channel = static_cast<int>(r.number(2));
        const uint64_t type = r.number(2);
        d.colour = static_cast<int>(r.number(2));
        d.type = type == 0                       ? Jp2ChannelType::Colour
                 : type == kOpacity              ? Jp2ChannelType::Opacity
                 : type == kPremultipliedOpacity ? Jp2ChannelType::PremultipliedOpacity
                                                 : Jp2ChannelType::Unspecified;
        out.push_back(d);
    }
    return true;
}

std::nullopt_t fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

bool is_jp2_file(std::span<const uint8_t> file) {
    return file.size() >= sizeof kJp2Signature &&
           std::memcmp(file.data(), kJp2Signature, sizeof kJp2Signature) == 0;
}

std::optional<Jp2ColourBoxes> read_jp2_colour_boxes(std::span<const uint8_t> file,
                                                    std::string* error) {
    Jp2ColourBoxes out;
    if (!is_jp2_file(file)) return out;
    // The header box comes before the codestream; what follows that is not looked at. A file
    // whose boxes do not add up is left to the codec, which says what is wrong.
    std::vector<Box> top;
    boxes_in(file, top);
    for (const Box& box : top) {
        if (box.type == type_of("jp2c")) break;
        if (box.type != type_of("jp2h")) continue;
        std::vector<Box> inner;
        if (!boxes_in(box.content, inner)) return fail(error, "damaged JP2 header box");
        for (const Box& b : inner) {
            // Only the first box of each kind counts.
            if (b.type == type_of("pclr") && !out.palette) {
                out.palette = read_palette(b.content);
                if (!out.palette) return fail(error, "damaged palette box");
            } else if (b.type == type_of("cmap") && out.mapping.empty()) {
                if (!read_mapping(b.content, out.mapping))
                    return fail(error, "damaged component mapping box");
            } else if (b.type == type_of("cdef") && out.definitions.empty()) {
                if (!read_definitions(b.content, out.definitions))
                    return fail(error, "damaged channel definition box");
            }
        }
        break;
    }
    return out;
}

std::optional<std::vector<Jp2Channel>> jp2_colour_channels(const Jp2ColourBoxes& boxes,
                                                           int components, std::string* error) {
    // The channels: through the mapping when there is a palette to map through (a palette
    // without a mapping, or a mapping without a palette, has nothing to apply), else the
    // components in order.
    std::vector<Jp2Channel> channels;
    if (boxes.palette && !boxes.mapping.empty()) {
        channels = boxes.mapping;
        for (const Jp2Channel& c : channels)
            if (c.component >= components || c.column >= boxes.palette->columns)
                return fail(error,
                            "the component mapping names a component or palette column "
                            "that is not there");
    } else {
        for (int c = 0; c < components; ++c) channels.push_back({c, -1});
    }
    const auto count = static_cast<int>(channels.size());
    if (boxes.definitions.empty()) {
        channels.resize(count >= 3 ? 3 : 1);
        return channels;
    }
    // The colours where the definitions put them; opacities and channels of no type are not
    // colours.
    std::vector<Jp2Channel> colours;
    for (int colour = 1; colour <= 3; ++colour) {
        const auto d =
            std::find_if(boxes.definitions.begin(), boxes.definitions.end(),
                         [colour](const Jp2ChannelDefinition& def) {
                             return def.type == Jp2ChannelType::Colour && def.colour == colour;
                         });
        if (d == boxes.definitions.end()) break;
        if (d->channel >= count)
            return fail(error, "the channel definitions name a channel that is not there");
        colours.push_back(channels[static_cast<size_t>(d->channel)]);
    }
    if (colours.empty()) return fail(error, "the channel definitions name no colour");
    colours.resize(colours.size() == 3 ? 3 : 1);
    return colours;
}

}  // namespace platform
