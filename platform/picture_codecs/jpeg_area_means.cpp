// Cell means of a JPEG picture from its DCT coefficients (jpeg_dct_means.h), read band by
// band (jpeg_coefficient_band.h), with the cells that the caller wants exact decoded from
// their part of the picture (jpeg_region_decode.h). Files this path does not cover (CMYK,
// progressive files whose last scans are missing, which the decoder smooths) and pictures
// where too many cells want exact means get the full decode instead.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/picture_codecs/jpeg_coefficient_band.h"
#include "platform/picture_codecs/jpeg_dct_means.h"
#include "platform/picture_codecs/jpeg_errors.h"
#include "platform/picture_codecs/jpeg_region_decode.h"
#include "platform/picture_codecs/picture_codecs.h"

namespace platform {
namespace {

// Pixels of a part decoded on its own come out as in the full decode where the chroma
// samples their upsampling reads are the picture's own, not the small picture's repeated
// edge samples: from two luma pixels inside its edges (three at its right and bottom). The
// part keeps this many more on each side, then widens to whole MCUs.
constexpr int kMargin = 4;

// Past this share of cells wanting exact means, one full decode costs less than the parts.
constexpr int kMostExactCellsPer = 4;  // one cell in four

// How the decoder brings each component to full size, for the layouts it converts to RGB
// the way this path models; nothing for the others.
std::optional<DctLayout> layout_of(const jpeg_decompress_struct& cinfo) {
    DctLayout layout;
    layout.width = static_cast<int>(cinfo.image_width);
    layout.height = static_cast<int>(cinfo.image_height);
    if (cinfo.num_components == 1 && cinfo.jpeg_color_space == JCS_GRAYSCALE)
        layout.colour = DctLayout::Colour::Grey;
    else if (cinfo.num_components == 3 && cinfo.jpeg_color_space == JCS_YCbCr)
        layout.colour = DctLayout::Colour::Ycc;
    else if (cinfo.num_components == 3 && cinfo.jpeg_color_space == JCS_RGB)
        layout.colour = DctLayout::Colour::Rgb;
    else
        return std::nullopt;
    if (cinfo.data_precision != 8) return std::nullopt;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        if (cinfo.max_h_samp_factor % comp.h_samp_factor != 0 ||
            cinfo.max_v_samp_factor % comp.v_samp_factor != 0)
            return std::nullopt;
        DctLayout::Component out;
        out.sx = cinfo.max_h_samp_factor / comp.h_samp_factor;
        out.sy = cinfo.max_v_samp_factor / comp.v_samp_factor;
        out.samples_x = static_cast<int>(comp.downsampled_width);
        out.samples_y = static_cast<int>(comp.downsampled_height);
        out.blocks_x = static_cast<int>(comp.width_in_blocks);
        out.blocks_y = static_cast<int>(comp.height_in_blocks);
        // The decoder's triangle filter serves 2 × 1, 2 × 2 (on more than two samples across)
        // and 1 × 2; every other ratio repeats samples.
        const bool wide = out.samples_x > 2;
        out.fancy_x = out.sx == 2 && out.sy <= 2 && wide;
        out.fancy_y = out.sy == 2 && (out.sx == 1 || (out.sx == 2 && wide));
        layout.components.push_back(out);
    }
    return layout;
}

enum class Outcome { Done, FullDecode, Failed };

// Everything that lives across the decoder's jumps: owned by the caller.
struct Run {
    jpeg_decompress_struct& cinfo;
    int cells_x, cells_y;
    const CellTest& needs_exact;
    DctLayout layout;
    std::optional<DctCellMeans> means;
    AreaMeans out;
    std::function<JBLOCKROW(int, int)> blocks;
    // Per cell row: the first and the last iMCU row it needs, margins included.
    std::vector<int> first_row, ready_row;
    int next_cell_row = 0;
    int exact_cells = 0;
    bool full_decode = false;
    std::vector<AxisShare> x_shares, y_shares;
    std::vector<size_t> x_first, y_first;  // per pixel: its first share

    Run(jpeg_decompress_struct& c, int w, int h, const CellTest& test)
        : cinfo(c), cells_x(w), cells_y(h), needs_exact(test) {}

    int mcu_width() const { return cinfo.max_h_samp_factor * DCTSIZE; }
    int mcu_height() const { return cinfo.max_v_samp_factor * DCTSIZE; }
    int imcu_rows() const { return static_cast<int>(cinfo.total_iMCU_rows); }

    void plan() {
        means.emplace(layout, cells_x, cells_y);
        out.width = cells_x;
        out.height = cells_y;
        out.rgb.assign(static_cast<size_t>(cells_x) * cells_y * 3, 0);
        out.bound.assign(out.rgb.size(), AreaMeans::kUnknown);
        for (int row = 0; row < cells_y; ++row) {
            const auto [top, bottom] = pixel_rows(row);
            // The cell row's own iMCU rows and the margin of an exact decode.
            int first = std::max(top - kMargin, 0) / mcu_height(),
                ready = (bottom - 1 + kMargin) / mcu_height();
            for (int c = 0; c < cinfo.num_components; ++c) {
                const int v = cinfo.comp_info[c].v_samp_factor;
                for (const auto& [from, to] :
                     {means->block_rows_of(c, row), means->refine_rows_of(c, row)}) {
                    if (from < 0) continue;
                    first = std::min(first, from / v);
                    ready = std::max(ready, to / v);
                }
            }
            first_row.push_back(std::max(first, 0));
            ready_row.push_back(std::min(ready, imcu_rows() - 1));
        }
        std::vector<int> kept;
        for (int c = 0; c < cinfo.num_components; ++c)
            kept.push_back(band_rows() * cinfo.comp_info[c].v_samp_factor);
        // The cell rows open at once: those the band's rows reach (with a pixel of the
        // chroma filter on each side), and the one that waits to be finished.
        int open = 1;
        for (int row = 0; row < cells_y; ++row) {
            const int64_t h = cinfo.image_height;
            const int64_t from = std::max<int64_t>(int64_t{first_row[row]} * mcu_height() - 2, 0),
                          to = std::min<int64_t>(int64_t{ready_row[row] + 1} * mcu_height() + 2, h);
            open =
                std::max(open, static_cast<int>((to * cells_y - 1) / h - from * cells_y / h + 2));
        }
        means->keep_rows(kept, open);
    }

    // How many iMCU rows the band must hold for every cell row's needs (a cell row is done
    // while the band still holds its last row, before the next one is started).
    int band_rows() const {
        int most = 1;
        for (int row = 0; row < cells_y; ++row)
            most = std::max(most, ready_row[row] - first_row[row] + 1);
        return most;
    }

    std::pair<int, int> pixel_rows(int row) const {
        const int64_t h = cinfo.image_height;
        return {static_cast<int>(row * h / cells_y),
                static_cast<int>(((row + 1) * h + cells_y - 1) / cells_y)};
    }
    std::pair<int, int> pixel_columns(int first, int last) const {
        const int64_t w = cinfo.image_width;
        return {static_cast<int>(first * w / cells_x),
                static_cast<int>(((last + 1) * w + cells_x - 1) / cells_x)};
    }

    // iMCU row `row` is complete: its blocks go into the sums, and every cell row that has
    // all it needs is finished.
    void on_row(int row) {
        if (full_decode) return;
        for (int c = 0; c < cinfo.num_components; ++c) {
            const jpeg_component_info& comp = cinfo.comp_info[c];
            if (comp.quant_table == nullptr) {
                full_decode = true;
                return;
            }
            for (int b = row * comp.v_samp_factor;
                 b < (row + 1) * comp.v_samp_factor && b < static_cast<int>(comp.height_in_blocks);
                 ++b)
                means->add_block_row(c, b, &blocks(c, b)[0][0], comp.quant_table->quantval);
        }
        while (next_cell_row < cells_y && ready_row[next_cell_row] <= row && !full_decode) {
            finish_cell_row(next_cell_row);
            means->release_row(next_cell_row++);
        }
    }

    void finish_cell_row(int row) {
        means->finish_row(row, out);
        if (!needs_exact) return;
        std::vector<int> picked;
        const DctCellMeans::BlockAt block = [this](int c, int r, int column) {
            return &blocks(c, r)[column][0];
        };
        const DctCellMeans::QuantOf quant = [this](int c) {
            return cinfo.comp_info[c].quant_table->quantval;
        };
        for (int x = 0; x < cells_x; ++x) {
            const size_t at = (static_cast<size_t>(row) * cells_x + x) * 3;
            if (!needs_exact(&out.rgb[at], &out.bound[at])) continue;
            // Before decoding the cell's part, closer looks at its clamping may settle it.
            means->refine_cell(row, x, needs_exact, block, quant, out);
            if (!needs_exact(&out.rgb[at], &out.bound[at])) continue;
            picked.push_back(x);
        }
        exact_cells += static_cast<int>(picked.size());
        if (exact_cells * kMostExactCellsPer > cells_x * cells_y) {
            full_decode = true;
            return;
        }
        // Neighbouring picked cells, and those one cell apart, share one part.
        for (size_t i = 0; i < picked.size();) {
            size_t j = i + 1;
            while (j < picked.size() && picked[j] - picked[j - 1] <= 2) ++j;
            if (!decode_exactly(row, picked[i], picked[j - 1], picked, i, j)) {
                full_decode = true;
                return;
            }
            i = j;
        }
    }

    // Exact means of cells picked[from..to) (between cells `first` and `last` of `row`).
    bool decode_exactly(int row, int first, int last, const std::vector<int>& picked, size_t from,
                        size_t to) {
        if (x_first.empty()) index_shares();  // the first time only
        // Plain names, not bindings: the row handler below captures them.
        const std::pair<int, int> rows = pixel_rows(row), columns = pixel_columns(first, last);
        const int top = rows.first, bottom = rows.second, left = columns.first,
                  right = columns.second;
        // (Not cinfo.MCUs_per_row: that is the last scan's, a single component's in
        // progressive files.)
        const int mcus_x = static_cast<int>((cinfo.image_width + mcu_width() - 1) / mcu_width());
        const McuRegion region{std::max(left - kMargin, 0) / mcu_width(),
                               std::min((right - 1 + kMargin) / mcu_width() + 1, mcus_x),
                               std::max(top - kMargin, 0) / mcu_height(),
                               std::min((bottom - 1 + kMargin) / mcu_height() + 1, imcu_rows())};
        // Sums in the units of AreaSums: a cell is width × height units.
        std::vector<uint64_t> sums(static_cast<size_t>(last - first + 1) * 3, 0),
            row_sums(sums.size());
        const bool ok =
            decode_region(cinfo, blocks, region, [&](int y, int x, int width, const uint8_t* rgb) {
                if (y < top || y >= bottom) return;
                std::fill(row_sums.begin(), row_sums.end(), 0);
                for (int px = std::max(x, left); px < std::min(x + width, right); ++px)
                    for (size_t s = x_first[px]; s < x_first[px + 1]; ++s) {
                        const AxisShare& share = x_shares[s];
                        if (share.cell < first || share.cell > last) continue;
                        const uint8_t* p = rgb + static_cast<size_t>(px - x) * 3;
                        uint64_t* sum = &row_sums[static_cast<size_t>(share.cell - first) * 3];
                        for (int ch = 0; ch < 3; ++ch)
                            sum[ch] += p[ch] * static_cast<uint64_t>(share.units);
                    }
                for (size_t s = y_first[y]; s < y_first[y + 1]; ++s)
                    if (y_shares[s].cell == row)
                        for (size_t i = 0; i < sums.size(); ++i)
                            sums[i] += row_sums[i] * static_cast<uint64_t>(y_shares[s].units);
            });
        if (!ok) return false;
        const double area = static_cast<double>(cinfo.image_width) * cinfo.image_height;
        for (size_t i = from; i < to; ++i) {
            const size_t at = (static_cast<size_t>(row) * cells_x + picked[i]) * 3;
            for (int ch = 0; ch < 3; ++ch) {
                out.rgb[at + ch] = static_cast<float>(
                    static_cast<double>(sums[static_cast<size_t>(picked[i] - first) * 3 + ch]) /
                    area);
                out.bound[at + ch] = 0;
            }
        }
        return true;
    }

    void index_shares() {
        auto index = [](const std::vector<AxisShare>& shares, int64_t length) {
            std::vector<size_t> first(static_cast<size_t>(length) + 1, shares.size());
            for (size_t i = shares.size(); i-- > 0;)
                first[static_cast<size_t>(shares[i].source)] = i;
            for (int64_t p = length; p-- > 0;) first[p] = std::min(first[p], first[p + 1]);
            return first;
        };
        x_shares = pixel_shares(cinfo.image_width, cells_x);
        y_shares = pixel_shares(cinfo.image_height, cells_y);
        x_first = index(x_shares, cinfo.image_width);
        y_first = index(y_shares, cinfo.image_height);
    }
};

// The part that may jump back.
Outcome read_means(std::span<const uint8_t> file, uint64_t max_pixels, JpegErrors& err, Run& run,
                   std::optional<CoefficientBand>& band) {
    jpeg_decompress_struct& cinfo = run.cinfo;
    if (setjmp(err.jump))
        return run.full_decode || (band && band->refused()) ? Outcome::FullDecode : Outcome::Failed;
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > max_pixels) {
        std::snprintf(err.message, sizeof err.message, "picture too large");
        return Outcome::Failed;
    }
    std::optional<DctLayout> layout = layout_of(cinfo);
    if (!layout) return Outcome::FullDecode;
    run.layout = std::move(*layout);
    run.plan();
    if (has_single_scan(cinfo)) {
        // Called from inside the decoder, which must not see an exception.
        band.emplace(cinfo, run.band_rows(), [&run](int row) {
            try {
                run.on_row(row);
            } catch (...) {
                run.full_decode = true;
            }
        });
        run.blocks = [&band](int c, int row) { return band->row(c, row); };
        jpeg_read_coefficients(&cinfo);
        band->finish();
    } else {
        jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
        // A progressive file whose scans leave coefficients unfinished is smoothed by the
        // decoder, which the coefficients alone do not show.
        for (int c = 0; c < cinfo.num_components; ++c)
            for (int k = 0; k < DCTSIZE2; ++k)
                if (cinfo.coef_bits != nullptr && cinfo.coef_bits[c][k] != 0)
                    return Outcome::FullDecode;
        run.blocks = [&cinfo, arrays](int c, int row) {
            return cinfo.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&cinfo), arrays[c],
                                                 static_cast<JDIMENSION>(row), 1, FALSE)[0];
        };
        for (int row = 0; row < run.imcu_rows() && !run.full_decode; ++row) run.on_row(row);
    }
    if (run.full_decode) return Outcome::FullDecode;
    jpeg_finish_decompress(&cinfo);
    return Outcome::Done;
}

}  // namespace

std::optional<AreaMeans> jpeg_area_means(std::span<const uint8_t> file, int width, int height,
                                         uint64_t max_pixels, std::string* error,
                                         const CellTest& needs_exact) {
    jpeg_decompress_struct cinfo;
    JpegErrors err;
    create_decompress(err, cinfo);
    Outcome outcome;
    std::optional<AreaMeans> result;
    {
        Run run(cinfo, width, height, needs_exact);
        std::optional<CoefficientBand> band;
        outcome = read_means(file, max_pixels, err, run, band);
        jpeg_destroy_decompress(&cinfo);
        if (outcome == Outcome::Done) result = std::move(run.out);
    }
    if (outcome == Outcome::Failed) {
        if (error) *error = err.message;
        return std::nullopt;
    }
    if (outcome == Outcome::FullDecode)
        return jpeg_full_area_means(file, width, height, max_pixels, error);
    return result;
}

}  // namespace platform
