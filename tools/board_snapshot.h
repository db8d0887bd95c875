// Comparing a board's picture with an expected one, dot by dot: which dots differ, and a
// picture that shows where. Plain pictures in, no window system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Where a board's dots lie on its picture, found by the module's card identifier.
struct BoardLayout {
    std::string_view card;
    int width, height;             // the board picture's own size
    bool scales_to_window;         // shown scaled to the window (else top-left, as it is)
    int origin, pitch_x, pitch_y;  // dot (x, y) covers pixels from origin + pitch * (x, y)
    int columns, rows;             // dots across and down
};

// nullptr for a card that no board here has.
const BoardLayout* board_layout(std::string_view card);

struct Dot {
    int x = 0, y = 0;
    bool operator==(const Dot&) const = default;
};

struct BoardDifference {
    std::vector<Dot> dots;               // each differing dot once, row after row
    std::vector<std::uint32_t> picture;  // the expected board faded, differing pixels red
};

// Both pictures at the layout's size, 0x00RRGGBB row after row.
BoardDifference compare_boards(const BoardLayout& layout,
                               const std::vector<std::uint32_t>& expected,
                               const std::vector<std::uint32_t>& actual);

// "x 12, y 30" on the LCD board, "LED 3" on the LED board.
std::string dot_name(const BoardLayout& layout, Dot dot);

// The most differing dots a report lists one by one; the difference picture shows them all.
constexpr std::size_t kListedDots = 20;

// What vantrel-send --expect prints about the differing dots (at least one): how many differ
// from `expected_name`, then each of them, one a line; when more than kListedDots differ, the
// box that holds them all and only the first kListedDots, row after row.
std::string difference_report(const BoardLayout& layout, const std::vector<Dot>& dots,
                              std::string_view expected_name);

// Where the difference picture of an expected picture goes: "board.png" -> "board.diff.png".
std::string difference_picture_path(const std::string& expected_path);

}  // namespace vantrel
