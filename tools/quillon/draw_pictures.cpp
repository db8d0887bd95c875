// Draws the IDE's 39 menu and tool bar pictures (16 × 16, RGBA; slots 19, 33 and 34 grey
// with alpha) and writes them as PNG files picture_00.png .. picture_38.png into the folder
// given. The files are kept in assets/quillon/ and embedded into the IDE when it is built;
// run this again (target quillon-pictures) after changing a drawing.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/picture_codecs/png_file.h"

namespace {

// Picture uses a literal 16 in its indices and loops and holds 256 pixels, so kSize must stay 16
// to match what write_picture copies out.
constexpr int kSize = 16;  // every picture is kSize × kSize pixels

struct Rgba {
    uint8_t r, g, b, a;
};

// kClear is the only colour with alpha below 255; drawing with it erases, which page, gear and the
// wrench use to cut holes.
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kOutline{96, 96, 96, 255};
constexpr Rgba kPaper{250, 250, 250, 255};
constexpr Rgba kFold{200, 200, 200, 255};
constexpr Rgba kYellow{240, 200, 64, 255};
constexpr Rgba kDarkYellow{176, 136, 32, 255};
constexpr Rgba kBlue{48, 96, 200, 255};
constexpr Rgba kDarkBlue{24, 48, 120, 255};
constexpr Rgba kRed{210, 40, 40, 255};
constexpr Rgba kDarkRed{140, 20, 20, 255};
constexpr Rgba kGreen{40, 160, 60, 255};
constexpr Rgba kDarkGreen{20, 100, 30, 255};
constexpr Rgba kOrange{240, 140, 30, 255};
constexpr Rgba kGrey{150, 150, 150, 255};
constexpr Rgba kDarkGrey{90, 90, 90, 255};
constexpr Rgba kLightGrey{210, 210, 210, 255};
constexpr Rgba kBrown{150, 100, 50, 255};

class Picture {
  public:
    // Every pixel starts transparent, so anything no drawing touches stays see-through in the PNG.
    Picture() { pixels_.fill(kClear); }

    // Points off the 16 × 16 grid are dropped silently, which lets shapes run past the edge, for
    // example thick_line's shifted copies at x = 15.
    void set(int x, int y, Rgba c) {
        if (x < 0 || y < 0 || x > 15 || y > 15) return;
        pixels_[static_cast<size_t>(y * 16 + x)] = c;
    }
    // Unlike set, at does no range check, so x and y must be 0..15.
    Rgba at(int x, int y) const { return pixels_[static_cast<size_t>(y * 16 + x)]; }

    // Corners are inclusive: fill(6, 6, 6, 6) sets one pixel, and nothing is drawn when x0 > x1 or
    // y0 > y1.
    void fill(int x0, int y0, int x1, int y1, Rgba c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
    void frame(int x0, int y0, int x1, int y1, Rgba c) {
        line(x0, y0, x1, y0, c);
        line(x0, y1, x1, y1, c);
        line(x0, y0, x0, y1, c);
        line(x1, y0, x1, y1, c);
    }
    // The edge is drawn after the fill, so the border pixels take the edge colour.
    void box(int x0, int y0, int x1, int y1, Rgba inside, Rgba edge) {
        fill(x0, y0, x1, y1, inside);
        frame(x0, y0, x1, y1, edge);
    }
    // All-octant integer Bresenham with dy kept negative: each step moves in x, in y or in both,
    // and both end points are set. For (0, 0) to (3, 1): dx 3, dy −1, err 2, giving (0, 0), (1,
    // 0), (2, 1), (3, 1).
    void line(int x0, int y0, int x1, int y1, Rgba c) {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            set(x0, y0, c);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // Draws the line, then copies shifted one pixel right and one pixel down, so diagonal strokes
    // come out about two pixels wide.
    void thick_line(int x0, int y0, int x1, int y1, Rgba c) {
        line(x0, y0, x1, y1, c);
        line(x0 + 1, y0, x1 + 1, y1, c);
        line(x0, y0 + 1, x1, y1 + 1, c);
    }
    // A disc around the centre (cx, cy) in half pixels, so even sizes centre exactly.
    void disc(double cx, double cy, double r, Rgba c) {
        // A pixel is inside when its centre (x + 0.5, y + 0.5) lies within r. disc(8, 8, 7.5)
        // leaves out (0, 7), whose centre is about 7.52 away, and takes (1, 7).
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) set(x, y, c);
    }
    // Keeps pixel centres with r − width < d <= r, a band measured inward from r.
    void ring(double cx, double cy, double r, double width, Rgba c) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= r && d > r - width) set(x, y, c);
            }
    }
    // Part of a ring between two angles (degrees, 0 = right, counter-clockwise, y up).
    void arc(double cx, double cy, double r, double width, double from, double to, Rgba c) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // py is flipped because screen y grows downward; this makes angles grow
                // counter-clockwise as seen.
                const double px = x + 0.5 - cx, py = cy - (y + 0.5);
                const double d = std::hypot(px, py);
                // atan2 gives −180..180 degrees, which is folded into 0..360 to compare with from
                // and to.
                double angle = std::atan2(py, px) * 180.0 / M_PI;
                if (angle < 0) angle += 360;
                // When from > to, the range wraps through 0: from 350 to 30 keeps angles >= 350 or
                // <= 30.
                const bool inside =
                    from <= to ? (angle >= from && angle <= to) : (angle >= from || angle <= to);
                if (d <= r && d > r - width && inside) set(x, y, c);
            }
    }
    // Uses the even-odd rule at each pixel centre: every polygon edge crossed by a ray running
    // right from the centre toggles inside. Because j trails i, the closing edge from the last
    // point back to the first is included.
    void polygon(const std::vector<std::pair<double, double>>& points, Rgba c) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                bool inside = false;
                for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                    const auto [xi, yi] = points[i];
                    const auto [xj, yj] = points[j];
                    // The straddle test rejects horizontal edges before the division, so yj − yi
                    // is never zero there.
                    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                        inside = !inside;
                }
                if (inside) set(x, y, c);
            }
    }
    // Rows of text: '#' is `c`, '.' leaves the pixel.
    void pattern(int x0, int y0, const std::vector<std::string>& rows, Rgba c) {
        // Rows may differ in length, and any character other than '#' leaves the pixel as it is.
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == '#') set(x0 + static_cast<int>(x), y0 + static_cast<int>(y), c);
    }

    // Pixels are row-major at index y * 16 + x, the order write_picture copies them into the PNG.
    const std::array<Rgba, 256>& pixels() const { return pixels_; }

  private:
    std::array<Rgba, 256> pixels_;
};

// ---- Pieces that several pictures share.

void page(Picture& p, int x0 = 2, int y0 = 0, int x1 = 13, int y1 = 15) {
    // Draws the outlined paper first, then cuts its top-right corner back to transparent and draws
    // the folded flap over the cut.
    p.box(x0, y0, x1, y1, kPaper, kOutline);
    // Folded top right corner.
    for (int i = 0; i < 4; ++i) {
        // Four diagonals clear the corner triangle. With the default x1 = 13 and i = 0, the
        // diagonal runs from (10, 0) to (13, 3).
        p.line(x1 - 3 + i, y0, x1, y0 + 3 - i, kClear);
    }
    // This is the diagonal edge of the flap, one pixel further in than the cut.
    p.line(x1 - 4, y0, x1, y0 + 4, kOutline);
    p.fill(x1 - 3, y0 + 1, x1 - 3, y0 + 3, kFold);
    p.line(x1 - 3, y0 + 4, x1 - 1, y0 + 4, kOutline);
    p.line(x1 - 4, y0, x1 - 4, y0 + 4, kOutline);
}

void text_lines(Picture& p, int x0, int x1, int y0, int y1) {
    // Draws every second row from y0 and reaches y1 only when y1 − y0 is even: 5..11 gives rows 5,
    // 7, 9 and 11.
    for (int y = y0; y <= y1; y += 2) p.line(x0, y, x1, y, kLightGrey);
}

void folder(Picture& p) {
    p.box(0, 4, 7, 6, kYellow, kDarkYellow);
    // The body starts on row 6, the tab's bottom edge, so the tab and the body share that outline
    // row.
    p.box(0, 6, 15, 14, kYellow, kDarkYellow);
    p.line(1, 7, 14, 7, Rgba{255, 230, 130, 255});
}

// The proportions follow size. With size 16 at (0, 0), size / 3 = 5 gives the label at rows 1..5,
// the shutter at rows 11..15 and its slot in column 11 at rows 12..14.
void floppy(Picture& p, int x0, int y0, int size) {
    const int x1 = x0 + size - 1, y1 = y0 + size - 1;
    p.box(x0, y0, x1, y1, kBlue, kDarkBlue);
    p.fill(x0 + 2, y0 + 1, x1 - 2, y0 + size / 3, kWhite);
    p.fill(x0 + 3, y1 - size / 3 + 1, x1 - 3, y1, kLightGrey);
    p.fill(x1 - 4, y1 - size / 3 + 2, x1 - 4, y1 - 1, kDarkBlue);
}

void cross(Picture& p) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            if (px < 1.5 || px > 14.5 || py < 1.5 || py > 14.5) continue;
            const double d = std::min(std::abs(px - py), std::abs(px + py - 16)) / std::sqrt(2.0);
            if (d <= 1.0) {
                p.set(x, y, kRed);
            } else if (d <= 1.8) {
                p.set(x, y, kDarkRed);
            }
        }
}

void binoculars(Picture& p, int dx, int dy) {
    p.disc(4.5 + dx, 10.5 + dy, 3.2, kDarkGrey);
    p.disc(11.5 + dx, 10.5 + dy, 3.2, kDarkGrey);
    p.disc(4.5 + dx, 10.5 + dy, 1.6, Rgba{120, 170, 230, 255});
    p.disc(11.5 + dx, 10.5 + dy, 1.6, Rgba{120, 170, 230, 255});
    // The black eyepieces are drawn after the lenses and cover the tops of the barrels; dx and dy
    // move the whole drawing.
    p.fill(2 + dx, 4 + dy, 6 + dx, 8 + dy, kBlack);
    p.fill(9 + dx, 4 + dy, 13 + dx, 8 + dy, kBlack);
    p.fill(6 + dx, 5 + dy, 9 + dx, 7 + dy, kDarkGrey);
}

void gear(Picture& p, Rgba body, Rgba edge, double cx = 8, double cy = 8, double r = 6.5) {
    // Eight tooth discs at 45° steps sit r − 1.2 from the centre. The order matters: the
    // edge-coloured disc of radius r − 1.5 and the body disc of radius r − 2.5 then cover the
    // teeth's inner halves and leave a one-pixel rim, and the hub is cut to transparent last.
    for (int tooth = 0; tooth < 8; ++tooth) {
        const double a = tooth * M_PI / 4;
        const double tx = cx + std::cos(a) * (r - 1.2), ty = cy + std::sin(a) * (r - 1.2);
        p.disc(tx, ty, 1.6, edge);
    }
    p.disc(cx, cy, r - 1.5, edge);
    p.disc(cx, cy, r - 2.5, body);
    p.disc(cx, cy, 1.7, kClear);
}

void beetle(Picture& p) {
    p.disc(8, 10, 5, kDarkGreen);
    p.disc(8, 10, 4, kGreen);
    p.line(8, 6, 8, 15, kDarkGreen);
    p.disc(8, 4.5, 2.4, kDarkGreen);
    // Three pairs of legs run from each side edge toward the body, one row apart per pair.
    for (int y : {7, 10, 13}) {
        p.line(0, y - 1, 3, y, kBlack);
        p.line(12, y, 15, y - 1, kBlack);
    }
    p.line(6, 3, 4, 0, kBlack);
    p.line(10, 3, 12, 0, kBlack);
}

void plus_badge(Picture& p, Rgba c, int x0, int y0) {
    // Two 3-pixel bars make a 7 × 7 plus covering (x0, y0)..(x0 + 6, y0 + 6).
    p.fill(x0, y0 + 2, x0 + 6, y0 + 4, c);
    p.fill(x0 + 2, y0, x0 + 4, y0 + 6, c);
}

void minus_badge(Picture& p, Rgba c, int x0, int y0) {
    p.fill(x0, y0 + 2, x0 + 6, y0 + 4, c);
    // A white frame one pixel around the bar separates it from the picture beneath.
    p.frame(x0 - 1, y0 + 1, x0 + 7, y0 + 5, kWhite);
    p.fill(x0, y0 + 2, x0 + 6, y0 + 4, c);
}

void outlined_plus(Picture& p, Rgba c, int x0, int y0) {
    // A white plus one pixel larger on each arm goes down first; the coloured plus on top of it
    // leaves a white outline.
    p.fill(x0 - 1, y0 + 1, x0 + 7, y0 + 5, kWhite);
    p.fill(x0 + 1, y0 - 1, x0 + 5, y0 + 7, kWhite);
    plus_badge(p, c, x0, y0);
}

void bubble(Picture& p) {
    // The white disc is one pixel smaller than the outline disc, which leaves a one-pixel ring.
    // The two tail polygons work the same way.
    p.disc(8, 6.5, 6.2, kOutline);
    p.disc(8, 6.5, 5.2, kWhite);
    p.polygon({{4, 10}, {3, 15}, {8, 11}}, kOutline);
    p.polygon({{5, 10}, {4, 13.5}, {7.5, 10.5}}, kWhite);
}

void circle_badge(Picture& p, Rgba fill, Rgba edge) {
    p.disc(8, 8, 7.5, edge);
    p.disc(8, 8, 6.5, fill);
}

void turning_arrow(Picture& p, bool back) {
    // A ring over its top half, with the arrow head at its lower left (back) or right end.
    p.arc(8, 9, 6, 2.2, 0, 180, kGreen);
    if (back) {
        // The head sits under the arc's left end, and the green stub on the opposite side carries
        // the other end of the arc down to row 12.
        p.polygon({{0, 8}, {7, 8}, {3.5, 13}}, kDarkGreen);
        p.fill(12, 9, 13, 12, kGreen);
    } else {
        p.polygon({{9, 8}, {16, 8}, {12.5, 13}}, kDarkGreen);
        p.fill(2, 9, 3, 12, kGreen);
    }
}

void pencil(Picture& p) {
    for (int i = 0; i < 7; ++i) {
        // Seven 2 × 2 orange steps climb from (8..9, 13..14) to (14..15, 7..8) to make the shaft,
        // each with a dark red pixel above its left column.
        p.fill(8 + i, 14 - i - 1, 9 + i, 14 - i, kOrange);
        p.set(8 + i, 14 - i - 2, kDarkRed);
    }
    p.set(7, 15, kBlack);
    p.set(8, 15, kBrown);
    p.set(7, 14, kBrown);
}

using Drawing = std::function<void(Picture&)>;

// The index is the file number: entry n becomes picture_nn.png, so inserting or moving an entry
// renumbers every later file. If there are fewer than 39 lambdas, the remaining entries are empty
// std::function objects, and main calling one throws std::bad_function_call.
const std::array<Drawing, 39> kDrawings = {{
    /* 0 blank page */ [](Picture& p) { page(p); },
    /* 1 folder with page */
    [](Picture& p) {
        page(p, 4, 0, 13, 10);
        text_lines(p, 6, 11, 3, 7);
        folder(p);
        p.fill(0, 4, 7, 5, kClear);
        p.box(0, 6, 15, 14, kYellow, kDarkYellow);
        p.box(0, 4, 5, 6, kYellow, kDarkYellow);
        page(p, 4, 1, 13, 9);
        text_lines(p, 6, 11, 4, 8);
        // The right edge at 15.9 covers column 15 (centre 15.5). This repaints the folder front
        // over the lower part of the page, and the frame then outlines it.
        p.polygon({{0, 8}, {15.9, 8}, {15.9, 15}, {0, 15}}, kYellow);
        p.frame(0, 8, 15, 15, kDarkYellow);
    },
    /* 2 floppy disk */ [](Picture& p) { floppy(p, 0, 0, 16); },
    /* 3 page with floppy disk */
    [](Picture& p) {
        page(p, 0, 0, 11, 14);
        text_lines(p, 2, 8, 5, 11);
        floppy(p, 6, 6, 10);
    },
    /* 4 page with red pin */
    [](Picture& p) {
        page(p);
        text_lines(p, 4, 11, 7, 13);
        p.line(7, 6, 10, 9, kDarkGrey);
        p.disc(5.5, 4.5, 3.2, kDarkRed);
        p.disc(5.2, 4.2, 2.3, kRed);
        p.set(4, 3, kWhite);
    },
    /* 5 wrench */
    [](Picture& p) {
        // The handle is a diagonal of 2 × 2 steps from (3..4, 11..12) up to (11..12, 3..4).
        for (int i = 0; i < 9; ++i) p.fill(3 + i, 11 - i, 4 + i, 12 - i, kGrey);
        p.line(3, 13, 12, 4, kDarkGrey);
        p.disc(12, 4, 3.8, kGrey);
        // Cuts a wedge out of the head disc back to transparent to form the jaw's opening.
        p.polygon({{11, 0}, {16, 0}, {16, 5}, {12.5, 4}}, kClear);
        p.disc(3, 13, 2.6, kGrey);
        p.ring(3, 13, 2.6, 1, kDarkGrey);
    },
    /* 6 red circle with a white bar */
    [](Picture& p) {
        circle_badge(p, kRed, kDarkRed);
        p.fill(3, 7, 12, 8, kWhite);
    },
    /* 7 green arrow turning back */ [](Picture& p) { turning_arrow(p, true); },
    /* 8 green arrow turning forward */ [](Picture& p) { turning_arrow(p, false); },
    /* 9 red cross */ [](Picture& p) { cross(p); },
    /* 10 scissors */
    [](Picture& p) {
        p.line(4, 0, 10, 10, kDarkGrey);
        p.line(5, 0, 11, 10, kGrey);
        p.line(11, 0, 5, 10, kDarkGrey);
        p.line(10, 0, 4, 10, kGrey);
        p.ring(4, 12.5, 3, 1.3, kRed);
        p.ring(12, 12.5, 3, 1.3, kRed);
    },
    /* 11 two pages */
    [](Picture& p) {
        page(p, 0, 0, 9, 11);
        text_lines(p, 2, 6, 5, 9);
        page(p, 5, 4, 15, 15);
        text_lines(p, 7, 12, 9, 13);
    },
    /* 12 clipboard with page */
    [](Picture& p) {
        p.box(1, 2, 12, 15, kBrown, Rgba{100, 60, 20, 255});
        p.box(4, 0, 9, 3, kGrey, kDarkGrey);
        page(p, 6, 5, 15, 15);
        text_lines(p, 8, 12, 9, 13);
    },
    /* 13 speech bubble with green plus */
    [](Picture& p) {
        bubble(p);
        outlined_plus(p, kGreen, 9, 9);
    },
    /* 14 speech bubble with orange minus */
    [](Picture& p) {
        bubble(p);
        minus_badge(p, kOrange, 9, 9);
    },
    /* 15 binoculars */ [](Picture& p) { binoculars(p, 0, 0); },
    /* 16 binoculars with green arrow */
    [](Picture& p) {
        binoculars(p, -1, 1);
        p.polygon({{9, 0}, {16, 3.5}, {9, 7}}, kDarkGreen);
        p.fill(5, 2, 10, 4, kGreen);
    },
    /* 17 folder with binoculars */
    [](Picture& p) {
        folder(p);
        p.disc(6, 11.5, 2.6, kDarkGrey);
        p.disc(11, 11.5, 2.6, kDarkGrey);
        p.fill(4, 7, 7, 10, kBlack);
        p.fill(10, 7, 13, 10, kBlack);
        p.disc(6, 11.5, 1.2, Rgba{120, 170, 230, 255});
        p.disc(11, 11.5, 1.2, Rgba{120, 170, 230, 255});
    },
    /* 18 gear with blue play triangle */
    [](Picture& p) {
        gear(p, kGrey, kDarkGrey, 6.5, 6.5, 6.5);
        // The dark triangle is the outline; the smaller blue triangle inside it leaves a rim about
        // one pixel wide.
        p.polygon({{7, 6}, {16, 11}, {7, 16}}, kDarkBlue);
        p.polygon({{8, 7.8}, {14, 11}, {8, 14.2}}, kBlue);
    },
    /* 19 grey gear */ [](Picture& p) { gear(p, kGrey, kDarkGrey); },
    /* 20 green beetle with plus */
    [](Picture& p) {
        beetle(p);
        outlined_plus(p, kBlue, 9, 9);
    },
    /* 21 green beetle with minus */
    [](Picture& p) {
        beetle(p);
        minus_badge(p, kRed, 9, 9);
    },
    /* 22 two green circling arrows */
    [](Picture& p) {
        // Two 140° arcs cover the upper (30..170) and lower (210..350) halves; the head polygons
        // sit at the upper arc's left end and the lower arc's right end.
        p.arc(8, 8, 7, 2, 30, 170, kGreen);
        p.arc(8, 8, 7, 2, 210, 350, kGreen);
        p.polygon({{0, 6}, {6, 6}, {2.5, 11}}, kDarkGreen);
        p.polygon({{10, 10}, {16, 10}, {13.5, 5}}, kDarkGreen);
    },
    /* 23 gear with pencil */
    [](Picture& p) {
        gear(p, kGrey, kDarkGrey, 6.5, 6.5, 6.5);
        pencil(p);
    },
    /* 24 green beetle */ [](Picture& p) { beetle(p); },
    /* 25 pause circle */
    [](Picture& p) {
        circle_badge(p, kBlue, kDarkBlue);
        p.fill(5, 4, 6, 11, kWhite);
        p.fill(9, 4, 10, 11, kWhite);
    },
    /* 26 play circle */
    [](Picture& p) {
        circle_badge(p, kGreen, kDarkGreen);
        p.polygon({{5.5, 3.5}, {12.5, 8}, {5.5, 12.5}}, kWhite);
    },
    /* 27 red cross (the picture of slot 9) */ [](Picture& p) { cross(p); },
    /* 28 circle with arrow to the right */
    [](Picture& p) {
        circle_badge(p, kBlue, kDarkBlue);
        p.fill(3, 7, 9, 8, kWhite);
        p.polygon({{8.5, 3.5}, {13.5, 8}, {8.5, 12.5}}, kWhite);
    },
    /* 29 blank scroll */
    [](Picture& p) {
        p.box(3, 2, 12, 13, Rgba{245, 235, 200, 255}, kBrown);
        p.disc(3.5, 2.5, 2, kBrown);
        p.disc(12.5, 13.5, 2, kBrown);
        p.box(1, 0, 13, 2, Rgba{230, 215, 170, 255}, kBrown);
        p.box(2, 13, 14, 15, Rgba{230, 215, 170, 255}, kBrown);
    },
    /* 30 yellow lightning */
    [](Picture& p) {
        // The dark polygon is the outline, and the lighter inset polygon is drawn over it.
        p.polygon({{9, 0}, {3, 9}, {7.5, 9}, {5, 16}, {13, 6}, {8.5, 6}, {11, 0}}, kDarkYellow);
        p.polygon({{9.5, 1}, {4.5, 8.2}, {8.8, 8.2}, {6.8, 13}, {11.5, 6.8}, {7.4, 6.8}, {10.2, 1}},
                  Rgba{255, 225, 40, 255});
    },
    /* 31 magnifying glass */
    [](Picture& p) {
        // The handle is drawn first so that the lens ring covers its upper end.
        p.thick_line(9, 9, 14, 14, kBrown);
        p.ring(6, 6, 5.5, 1.6, kDarkGrey);
        p.disc(6, 6, 4, Rgba{190, 220, 250, 255});
        p.set(4, 4, kWhite);
        p.set(5, 3, kWhite);
    },
    /* 32 bar chart */
    [](Picture& p) {
        p.line(0, 15, 15, 15, kBlack);
        p.line(0, 0, 0, 15, kBlack);
        p.box(2, 9, 4, 14, kBlue, kDarkBlue);
        p.box(6, 4, 8, 14, kRed, kDarkRed);
        p.box(10, 7, 12, 14, kGreen, kDarkGreen);
    },
    /* 33 chain link */
    [](Picture& p) {
        for (int i = 0; i < 2; ++i) {
            const double c = 5 + i * 6;
            p.ring(c, c, 3.6, 1.5, i ? kDarkGrey : kGrey);
        }
        p.thick_line(5, 9, 9, 5, kGrey);
    },
    /* 34 grey cylinder */
    [](Picture& p) {
        p.fill(2, 3, 13, 12, kGrey);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // top and bottom measure elliptic distance from ellipses centred at (8, 3.5) and
                // (8, 12.5) with half-axes 6 and 2.5, where <= 1 means inside. Only the bottom
                // ellipse's lower half (y >= 12) is darkened, while the top ellipse is lit whole.
                const double top = std::hypot((x + 0.5 - 8) / 6.0, (y + 0.5 - 3.5) / 2.5);
                const double bottom = std::hypot((x + 0.5 - 8) / 6.0, (y + 0.5 - 12.5) / 2.5);
                if (bottom <= 1 && y >= 12) p.set(x, y, kDarkGrey);
                if (top <= 1) p.set(x, y, kLightGrey);
            }
        p.line(2, 4, 2, 12, kDarkGrey);
        p.line(13, 4, 13, 12, kDarkGrey);
    },
    /* 35 window layout */
    [](Picture& p) {
        p.box(0, 1, 15, 14, kWhite, kDarkBlue);
        p.fill(1, 2, 14, 4, kBlue);
        p.fill(1, 5, 5, 13, kLightGrey);
        p.line(6, 5, 6, 13, kDarkBlue);
        p.line(7, 9, 14, 9, kDarkBlue);
    },
    /* 36 page with angle brackets */
    [](Picture& p) {
        page(p);
        p.pattern(4, 6, {"..#", ".#.", "#..", ".#.", "..#"}, kBlue);
        p.pattern(9, 6, {"#..", ".#.", "..#", ".#.", "#.."}, kBlue);
    },
    /* 37 question-mark circle */
    [](Picture& p) {
        circle_badge(p, kBlue, kDarkBlue);
        p.pattern(5, 3, {".###.", "#...#", "....#", "...#.", "..#..", "..#..", ".....", "..#.."},
                  kWhite);
        // pattern only sets pixels, so this second pass adds to the first, and the glyph becomes
        // their union with thicker strokes.
        p.pattern(5, 3, {".###.", "##.##", "...##", "..##.", "..##.", "..#..", ".....", "..##."},
                  kWhite);
    },
    /* 38 information circle */
    [](Picture& p) {
        circle_badge(p, kBlue, kDarkBlue);
        p.fill(7, 3, 8, 4, kWhite);
        p.fill(7, 6, 8, 12, kWhite);
        // A single-pixel serif at the stem's top left; the base line at row 12 widens the stem's
        // foot.
        p.fill(6, 6, 6, 6, kWhite);
        p.fill(6, 12, 9, 12, kWhite);
    },
}};

// Slots stored as grey with alpha.
bool grey(size_t slot) {
    // Slots listed here are converted to grey in write_picture and written with the grey flag.
    return slot == 19 || slot == 33 || slot == 34;
}

// Grey slots are stored as grey with alpha, the grey weighted as the eye sees the colours; all are
// marked sRGB.
bool write_picture(const std::string& path, const Picture& picture, bool grey_alpha) {
    // Four bytes per pixel in row-major order, 16 × 16 × 4 = 1024 bytes in all.
    platform::RgbaPicture rgba{kSize, kSize, {}};
    for (const Rgba& c : picture.pixels()) {
        if (grey_alpha) {
            // Integer luma with weights 30, 59 and 11 out of 100. They sum to 100, so the result
            // stays within 0..255: kGrey stays 150, and kRed (210, 40, 40) gives (6300 + 2360 +
            // 440) / 100 = 91.
            const auto y = static_cast<uint8_t>((c.r * 30 + c.g * 59 + c.b * 11) / 100);
            rgba.rgba.insert(rgba.rgba.end(), {y, y, y, c.a});
        } else {
            rgba.rgba.insert(rgba.rgba.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return platform::write_png_rgba(path, rgba, {.grey = grey_alpha, .srgb = true});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 1;
    }
    // The first failed write ends the run with status 1, so later slots are not written while
    // earlier files stay.
    for (size_t slot = 0; slot < kDrawings.size(); ++slot) {
        Picture picture;
        kDrawings[slot](picture);
        char name[32];
        // %02zu pads to two digits, so slot 5 gives "/picture_05.png", 15 characters plus the
        // terminator.
        std::snprintf(name, sizeof name, "/picture_%02zu.png", slot);
        if (!write_picture(argv[1] + std::string(name), picture, grey(slot))) {
            std::fprintf(stderr, "cannot write %s%s\n", argv[1], name);
            return 1;
        }
    }
    return 0;
}
