// Draws the programs' icons for the desktop's menu (hicolor theme) at 16, 32 and 48 pixels and
// writes them as <folder>/<N>x<N>/<program>.png, and all three sizes as the Windows icon
// <folder>/windows/<program>.ico. Each icon is a stack of shapes in unit
// coordinates (0..1, origin top left), sampled 4 × 4 times per pixel, so every size is drawn
// from the same picture. The files are kept in assets/icons/; run this again (target
// vantrel-icons) after changing a drawing. The IDE embeds its icon for its windows.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/picture_codecs/png_file.h"
#include "tools/icons/icon_file.h"

namespace {

struct Rgba {
    double r, g, b, a;
};

constexpr Rgba rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0, 1.0};
}

// A shape answers the colour it paints at (u, v), or nothing (alpha 0).
using Shape = std::function<Rgba(double u, double v)>;

Rgba over(Rgba top, Rgba below) {
    const double a = top.a + below.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](double t, double b) { return (t * top.a + b * below.a * (1 - top.a)) / a; };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), a};
}

bool in_round_rect(double u, double v, double x0, double y0, double x1, double y1, double r) {
    if (u < x0 || u > x1 || v < y0 || v > y1) return false;
    const double cx = std::clamp(u, x0 + r, x1 - r), cy = std::clamp(v, y0 + r, y1 - r);
    return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= r * r;
}

Shape round_rect(double x0, double y0, double x1, double y1, double r, Rgba c) {
    return [=](double u, double v) {
        return in_round_rect(u, v, x0, y0, x1, y1, r) ? c : Rgba{0, 0, 0, 0};
    };
}

Shape disc(double cx, double cy, double radius, Rgba c) {
    return [=](double u, double v) {
        return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= radius * radius ? c : Rgba{0, 0, 0, 0};
    };
}

// A straight bar of the given width from (x0, y0) to (x1, y1).
Shape bar(double x0, double y0, double x1, double y1, double width, Rgba c) {
    return [=](double u, double v) {
        const double dx = x1 - x0, dy = y1 - y0;
        const double t =
            std::clamp(((u - x0) * dx + (v - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double ex = u - (x0 + t * dx), ey = v - (y0 + t * dy);
        return ex * ex + ey * ey <= width * width / 4 ? c : Rgba{0, 0, 0, 0};
    };
}

Shape triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgba c) {
    return [=](double u, double v) {
        auto side = [&](double px, double py, double qx, double qy) {
            return (qx - px) * (v - py) - (qy - py) * (u - px);
        };
        const double s1 = side(ax, ay, bx, by), s2 = side(bx, by, cx, cy),
                     s3 = side(cx, cy, ax, ay);
        const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
        return inside ? c : Rgba{0, 0, 0, 0};
    };
}

// The board console: the LCD board with a prompt above a row of coloured LEDs.
std::vector<Shape> console_icon() {
    return {
        round_rect(0.04, 0.10, 0.96, 0.90, 0.10, rgb(52, 56, 64)),
        round_rect(0.12, 0.18, 0.88, 0.60, 0.04, rgb(150, 196, 70)),
        bar(0.20, 0.28, 0.32, 0.39, 0.07, rgb(30, 50, 20)),  // the prompt's ">"
        bar(0.32, 0.39, 0.20, 0.50, 0.07, rgb(30, 50, 20)),
        round_rect(0.40, 0.44, 0.54, 0.52, 0.0, rgb(30, 50, 20)),  // the cursor
        disc(0.22, 0.74, 0.075, rgb(230, 50, 40)),
        disc(0.41, 0.74, 0.075, rgb(60, 200, 70)),
        disc(0.60, 0.74, 0.075, rgb(60, 110, 240)),
        disc(0.79, 0.74, 0.075, rgb(250, 200, 40)),
    };
}

// The CD player: a silver disc with its hole, and the small LCD board in front.
std::vector<Shape> player_icon() {
    auto silver = [](double u, double v) {
        const double dx = u - 0.46, dy = v - 0.42, d = std::sqrt(dx * dx + dy * dy);
        if (d > 0.42 || d < 0.06) return Rgba{0, 0, 0, 0};
        if (d < 0.13) return rgb(200, 205, 215);
        // A sheen that turns with the angle, as light on a disc does.
        const double sheen = 0.5 + 0.5 * std::cos(2 * std::atan2(dy, dx) + 0.8);
        const int grey = static_cast<int>(165 + 70 * sheen);
        return rgb(grey - 10, grey, std::min(255, grey + 15));
    };
    return {
        disc(0.46, 0.42, 0.43, rgb(110, 115, 130)),
        silver,
        round_rect(0.36, 0.62, 0.98, 0.96, 0.05, rgb(52, 56, 64)),
        round_rect(0.41, 0.67, 0.93, 0.91, 0.02, rgb(150, 196, 70)),
        bar(0.48, 0.79, 0.86, 0.79, 0.06, rgb(30, 50, 20)),
    };
}

// The picture editor: a black-and-white dot picture under a pencil.
std::vector<Shape> editor_icon() {
    auto dots = [](double u, double v) {
        if (u < 0.08 || u > 0.80 || v < 0.08 || v > 0.80) return Rgba{0, 0, 0, 0};
        // A 6 × 6 dot picture: a small house.
        static const char* rows[6] = {"..##..", ".####.", "######", "#....#", "#.##.#", "#.##.#"};
        const int col = std::min(5, static_cast<int>((u - 0.08) / 0.12));
        const int row = std::min(5, static_cast<int>((v - 0.08) / 0.12));
        return rows[row][col] == '#' ? rgb(20, 20, 20) : rgb(250, 250, 250);
    };
    return {
        round_rect(0.04, 0.04, 0.84, 0.84, 0.03, rgb(90, 90, 90)),
        dots,
        bar(0.90, 0.40, 0.58, 0.80, 0.16, rgb(240, 150, 30)),  // the pencil's body
        bar(0.93, 0.36, 0.88, 0.42, 0.16, rgb(220, 90, 110)),  // its eraser
        triangle(0.52, 0.74, 0.64, 0.86, 0.44, 0.94, rgb(240, 210, 160)),
        triangle(0.48, 0.86, 0.52, 0.90, 0.44, 0.94, rgb(30, 30, 30)),
    };
}

// The IDE: a page of source lines and a quill.
std::vector<Shape> ide_icon() {
    std::vector<Shape> shapes = {
        round_rect(0.12, 0.04, 0.82, 0.96, 0.04, rgb(96, 96, 96)),
        round_rect(0.15, 0.07, 0.79, 0.93, 0.02, rgb(250, 250, 250)),
    };
    const Rgba colours[] = {rgb(48, 96, 200), rgb(40, 160, 60), rgb(48, 96, 200), rgb(210, 40, 40),
                            rgb(90, 90, 90)};
    const double ends[] = {0.66, 0.52, 0.72, 0.46, 0.60};
    for (int line = 0; line < 5; ++line) {
        const double y = 0.20 + line * 0.14;
        const double indent = (line == 1 || line == 3) ? 0.30 : 0.22;
        shapes.push_back(bar(indent, y, ends[line], y, 0.07, colours[line]));
    }
    shapes.push_back(triangle(0.98, 0.06, 0.60, 0.60, 0.72, 0.66, rgb(120, 70, 160)));  // quill
    shapes.push_back(triangle(0.98, 0.06, 0.84, 0.20, 0.72, 0.66, rgb(170, 120, 210)));
    shapes.push_back(bar(0.66, 0.63, 0.52, 0.86, 0.05, rgb(30, 30, 30)));  // its nib
    return shapes;
}

// The input stub: a window with a slider, its thumb turned to the left.
std::vector<Shape> input_stub_icon() {
    return {
        round_rect(0.04, 0.14, 0.96, 0.86, 0.06, rgb(96, 96, 96)),
        round_rect(0.04, 0.14, 0.96, 0.32, 0.06, rgb(48, 96, 200)),  // the title bar
        round_rect(0.08, 0.34, 0.92, 0.82, 0.03, rgb(236, 236, 236)),
        bar(0.16, 0.58, 0.84, 0.58, 0.06, rgb(120, 120, 120)),        // the track
        round_rect(0.28, 0.44, 0.40, 0.74, 0.02, rgb(60, 110, 240)),  // the thumb
        bar(0.16, 0.76, 0.16, 0.80, 0.03, rgb(90, 90, 90)),           // the ends' ticks
        bar(0.84, 0.76, 0.84, 0.80, 0.03, rgb(90, 90, 90)),
    };
}

std::vector<uint8_t> render(const std::vector<Shape>& shapes, int size) {
    constexpr int kSamples = 4;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;  // premultiplied sums
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double u = (x + (sx + 0.5) / kSamples) / size;
                    const double v = (y + (sy + 0.5) / kSamples) / size;
                    Rgba c{0, 0, 0, 0};
                    for (const Shape& shape : shapes) c = over(shape(u, v), c);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            }
            uint8_t* px = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            auto byte = [](double value) {
                return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
            };
            px[0] = byte(a > 0 ? r / a : 0);
            px[1] = byte(a > 0 ? g / a : 0);
            px[2] = byte(a > 0 ? b / a : 0);
            px[3] = byte(a / (kSamples * kSamples));
        }
    }
    return rgba;
}

}  // namespace

// The sizes of the desktop's menus, and of the Windows icon files.
constexpr int kSizes[] = {16, 32, 48};

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: vantrel_draw_icons FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    const std::pair<const char*, std::vector<Shape>> icons[] = {
        {"lumadex", console_icon()}, {"discotrel", player_icon()},     {"pixlane", editor_icon()},
        {"quillon", ide_icon()},     {"helmsdeck", input_stub_icon()},
    };
    int failed = 0;
    for (const auto& [name, shapes] : icons) {
        std::vector<platform::RgbaPicture> sizes;
        for (int size : kSizes) sizes.push_back({size, size, render(shapes, size)});
        const std::vector<std::uint8_t> bytes = icon_file::encode_icon(sizes);
        std::filesystem::create_directories(folder + "/windows");
        const std::string path = folder + "/windows/" + name + ".ico";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (bytes.empty() || !out.flush()) {
            std::fprintf(stderr, "vantrel_draw_icons: cannot write %s\n", path.c_str());
            ++failed;
        }
    }
    for (int size : kSizes) {
        const std::string dir = folder + "/" + std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::create_directories(dir);
        for (const auto& [name, shapes] : icons) {
            const std::string path = dir + "/" + name + ".png";
            const platform::RgbaPicture icon{size, size, render(shapes, size)};
            if (!platform::write_png_rgba(path, icon)) {
                std::fprintf(stderr, "vantrel_draw_icons: cannot write %s\n", path.c_str());
                ++failed;
            }
        }
    }
    return failed ? 2 : 0;
}
