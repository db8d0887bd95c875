/*
 * Describes the pixel layout of two boards, looked up by card, and compares a captured board
 * picture with an expected one pixel by pixel. Differing pixels are mapped onto the board's dot
 * grid, giving the differing dots in row order and a difference picture in which equal pixels are
 * faded grey and differing ones red. difference_report turns the dots into text, and
 * difference_picture_path names the file for the picture.
 */
#include "tools/board_snapshot.h"

#include <algorithm>
#include <array>

#include "modules/api/vantrel_module.h"

namespace vantrel {
namespace {

// The LCD board's dots are 3 × 3 squares in a 4-pixel grid with a one-pixel margin; the LED
// board's eight LEDs are bars 20 pixels wide.
constexpr std::array kLayouts = {
    BoardLayout{VANTREL_CARD_LCD_MATRIX, 513, 257, true, 1, 4, 4, 128, 64},
    BoardLayout{VANTREL_CARD_LED_MATRIX, 160, 80, false, 0, 20, 80, 8, 1},
};

constexpr std::uint32_t kRed = 0xFF0000;

// The expected picture in light grey, so that the red marks stand out.
std::uint32_t faded(std::uint32_t p) {
    // Luminance with weights of 30, 59 and 11 percent, then spread over 160..255: black becomes
    // 0xA0A0A0 and white 0xFFFFFF.
    const std::uint32_t grey =
        ((p >> 16 & 0xFF) * 30 + (p >> 8 & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
    const std::uint32_t light = 160 + grey * 95 / 255;
    return light << 16 | light << 8 | light;
}

}  // namespace

const BoardLayout* board_layout(std::string_view card) {
    for (const BoardLayout& layout : kLayouts)
        if (layout.card == card) return &layout;
    return nullptr;
}

BoardDifference compare_boards(const BoardLayout& layout,
                               const std::vector<std::uint32_t>& expected,
                               const std::vector<std::uint32_t>& actual) {
    BoardDifference result;
    result.picture.resize(expected.size());
    // expected and actual must hold at least width × height pixels; one flag is kept per dot.
    std::vector<bool> differs(static_cast<size_t>(layout.columns) * layout.rows);
    for (int y = 0; y < layout.height; ++y) {
        for (int x = 0; x < layout.width; ++x) {
            const size_t i = static_cast<size_t>(y) * layout.width + x;
            if (expected[i] == actual[i]) {
                result.picture[i] = faded(expected[i]);
                continue;
            }
            result.picture[i] = kRed;
            // A pixel of the grid between dots counts for the dot above and left of it.
            const int dx = std::clamp((x - layout.origin) / layout.pitch_x, 0, layout.columns - 1);
            const int dy = std::clamp((y - layout.origin) / layout.pitch_y, 0, layout.rows - 1);
            differs[static_cast<size_t>(dy) * layout.columns + dx] = true;
        }
    }
    // Each dot is listed once, however many of its pixels differ, in row then column order.
    for (int dy = 0; dy < layout.rows; ++dy)
        for (int dx = 0; dx < layout.columns; ++dx)
            if (differs[static_cast<size_t>(dy) * layout.columns + dx])
                result.dots.push_back({dx, dy});
    return result;
}

std::string dot_name(const BoardLayout& layout, Dot dot) {
    // One-row boards name their dots by index only.
    if (layout.rows == 1) return "LED " + std::to_string(dot.x);
    return "x " + std::to_string(dot.x) + ", y " + std::to_string(dot.y);
}

std::string difference_report(const BoardLayout& layout, const std::vector<Dot>& dots,
                              std::string_view expected_name) {
    const bool leds = layout.rows == 1;
    // One differing LED 3 gives "1 LED differs from a.png:" followed by "  LED 3".
    const bool one = dots.size() == 1;
    std::string report = std::to_string(dots.size()) + (leds ? " LED" : " dot") +
                         (one ? " differs" : "s differ") + " from " + std::string(expected_name);
    // Beyond kListedDots, the report gives the range the dots lie in, lists only the first
    // kListedDots and counts the rest.
    const bool all_listed = dots.size() <= kListedDots;
    if (all_listed) {
        report += ":\n";
    } else {
        Dot low = dots.front(), high = dots.front();
        for (const Dot& d : dots) {
            low = {std::min(low.x, d.x), std::min(low.y, d.y)};
            high = {std::max(high.x, d.x), std::max(high.y, d.y)};
        }
        const auto span = [](int from, int to) {
            return std::to_string(from) + ".." + std::to_string(to);
        };
        report += leds ? ", within LEDs " + span(low.x, high.x)
                       : ", within x " + span(low.x, high.x) + ", y " + span(low.y, high.y);
        report += "; the first " + std::to_string(kListedDots) + ":\n";
    }
    const size_t listed = std::min(dots.size(), kListedDots);
    for (size_t i = 0; i < listed; ++i) report += "  " + dot_name(layout, dots[i]) + "\n";
    if (!all_listed) report += "  and " + std::to_string(dots.size() - listed) + " more\n";
    return report;
}

std::string difference_picture_path(const std::string& expected_path) {
    // Only '/' separates folders: "out/a.png" gives "out/a.diff.png", while "d.v/file" has no dot
    // in its name and gives "d.v/file.diff.png".
    const size_t slash = expected_path.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = expected_path.rfind('.');
    const bool has_extension = dot != std::string::npos && dot > name;
    return (has_extension ? expected_path.substr(0, dot) : expected_path) + ".diff.png";
}

}  // namespace vantrel
