// The LCD board's command costs on the host thread, through the loaded Pelmora.dll.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "modules/api/module_binding.h"
#include "shared/glyphs/text_layout.h"

namespace {

vantrel::ModuleBinding& module() {
    static vantrel::ModuleBinding m = [] {
        vantrel::ModuleBinding b(PELMORA_PATH);
        b.init();
        b.start(0, 0);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::string(b.ready()) != "yes" && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return b;
    }();
    return m;
}

// The CD player's upload of a frame, a time line and a status line.
std::vector<std::string> player_upload() {
    bool lit[128][64] = {};
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 64; ++y) lit[x][y] = x < 2 || x > 125 || y < 2 || y > 61;
    auto text = [&](int x, int y, const char* s) {
        glyphs::draw_text(x, y, s, glyphs::GlyphStyle::Board, [&](int px, int py) {
            if (px < 128 && py < 64) lit[px][py] = true;
        });
    };
    text(3, 4, "83/245 3/12");
    text(3, 54, "Playing Track 3/12");
    std::vector<std::string> lines{"ClearMatrixArray"};
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 64; ++y)
            if (lit[x][y])
                lines.push_back("SetArrayPixel\t" + std::to_string(x) + "\t" + std::to_string(y) +
                                "\t1");
    lines.push_back("UpdateMatrixBoard");
    return lines;
}

void BM_PlayerUpload(benchmark::State& state) {
    auto& m = module();
    const auto lines = player_upload();
    for (auto _ : state)
        for (const auto& line : lines) m.setcommand(line.c_str());
    state.counters["lines"] = static_cast<double>(lines.size());
    // Seconds per line (shown with an SI prefix: n for nanoseconds).
    state.counters["per_line"] = benchmark::Counter(
        static_cast<double>(lines.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlayerUpload)->Unit(benchmark::kMicrosecond);

// 1,853 dots, each shown.
void BM_DrawMatrixBox(benchmark::State& state) {
    auto& m = module();
    int s = 0;
    for (auto _ : state) {
        const std::string line = "DrawMatrixBox\t9\t24\t109\t17\t" + std::to_string(s ^= 1);
        m.setcommand(line.c_str());
    }
    state.counters["per_dot"] = benchmark::Counter(
        1853.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawMatrixBox)->Unit(benchmark::kMicrosecond);

void BM_WriteMatrixText20(benchmark::State& state) {
    auto& m = module();
    int s = 0;
    for (auto _ : state) {
        const std::string line =
            "WriteMatrixText\t3\t20\tCMD> draw picture01\t" + std::to_string(s ^= 1);
        m.setcommand(line.c_str());
    }
}
BENCHMARK(BM_WriteMatrixText20)->Unit(benchmark::kMicrosecond);

void BM_UpdateMatrixBoard(benchmark::State& state) {
    auto& m = module();
    for (auto _ : state) m.setcommand("UpdateMatrixBoard");
}
BENCHMARK(BM_UpdateMatrixBoard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
