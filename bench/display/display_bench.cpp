// Showing the LCD board on a real X server: the host's cost per dot, the time from a command's
// return to its pixels on screen, and a whole-board update in a window twice the default size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "modules/frame/module_frame.h"
#include "modules/pelmora/lcd_board.h"
#include "tests/platform/x11/loaded_board.h"
#include "tools/x_session/x_session.h"

namespace {

using display_test::LoadedBoard;
using x_session::Rgb;
using x_session::XSession;
using Clock = std::chrono::steady_clock;

constexpr Rgb kOffBackground{140, 166, 106}, kOffDot{31, 43, 23};

// DrawMatrixBox 9, 24, 109, 17: 109 × 17 = 1,853 dots, each shown on its own.
void BM_DrawMatrixBoxPerDot(benchmark::State& state) {
    XSession probe;
    if (!probe.connected()) return state.SkipWithError("no X display");
    LoadedBoard board(PELMORA_PATH);
    if (!board.start(0, 0)) return state.SkipWithError("start failed");
    int round = 0;
    for (auto _ : state) {
        const std::string line =
            std::string("DrawMatrixBox\t9\t24\t109\t17\t") + (round++ % 2 ? "0" : "1");
        board.send(line);
    }
    state.counters["dots"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1853,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawMatrixBoxPerDot)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// From the return of a setcommand that lights one dot to that dot on screen, read back through
// the X server. Each round lights a new dot; a dot that never arrives counts as lost.
void BM_DotToScreenLatency(benchmark::State& state) {
    XSession probe;
    if (!probe.connected()) return state.SkipWithError("no X display");
    LoadedBoard board(PELMORA_PATH);
    if (!board.start(0, 0)) return state.SkipWithError("start failed");
    const Window window = board.window();
    std::vector<double> latencies_ms;
    int lost = 0, n = 0;
    for (auto _ : state) {
        const int x = n % 128, y = (n / 128) % 64;
        const bool lit = (n / (128 * 64)) % 2 == 0;
        ++n;
        board.send("SetMatrixPixel\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t" +
                   (lit ? "1" : "0"));
        const auto sent = Clock::now();
        const Rgb want = lit ? kOffDot : kOffBackground;
        bool seen = false;
        while (Clock::now() - sent < std::chrono::seconds(1))
            if ((seen = probe.pixel(window, 4 * x + 2, 4 * y + 2) == want)) break;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        state.SetIterationTime(ms / 1000.0);
        if (seen) {
            latencies_ms.push_back(ms);
        } else {
            ++lost;
        }
    }
    std::sort(latencies_ms.begin(), latencies_ms.end());
    if (!latencies_ms.empty()) {
        state.counters["median_ms"] = latencies_ms[latencies_ms.size() / 2];
        state.counters["p99_ms"] = latencies_ms[latencies_ms.size() * 99 / 100];
        state.counters["max_ms"] = latencies_ms.back();
    }
    state.counters["lost"] = lost;
}
BENCHMARK(BM_DotToScreenLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// A burst of single-dot commands as fast as the host sends them: only the last one is waited
// for. Shows are merged on the way, but the last picture must reach the window.
void BM_BurstLastDotToScreen(benchmark::State& state) {
    XSession probe;
    if (!probe.connected()) return state.SkipWithError("no X display");
    LoadedBoard board(PELMORA_PATH);
    if (!board.start(0, 0)) return state.SkipWithError("start failed");
    const Window window = board.window();
    int lost = 0, round = 0;
    for (auto _ : state) {
        const bool lit = round++ % 2 == 0;
        for (int i = 0; i < 512; ++i)
            board.send("SetMatrixPixel\t" + std::to_string(i % 128) + "\t" +
                       std::to_string(i / 128) + "\t" + (lit ? "1" : "0"));
        const auto sent = Clock::now();
        bool seen = false;
        while (Clock::now() - sent < std::chrono::seconds(1))
            if ((seen = probe.pixel(window, 4 * 127 + 2, 4 * 3 + 2) ==
                        (lit ? kOffDot : kOffBackground)))
                break;
        lost += !seen;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - sent).count());
    }
    state.counters["lost"] = lost;
}
BENCHMARK(BM_BurstLastDotToScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// UpdateMatrixBoard of a full Array into a window of 1026 × 514: the host's time for the
// command, and the time until the display thread has put the scaled picture on screen.
void BM_UpdateMatrixBoardDoubleWindow(benchmark::State& state) {
    XSession probe;
    if (!probe.connected()) return state.SkipWithError("no X display");
    pelmora::LcdBoard board;
    vantrel::ModuleFrame frame(board);
    frame.init();
    frame.start(0, 0);
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    while (std::string(frame.ready()) != "yes" && Clock::now() < give_up) std::this_thread::yield();
    const Window window = std::strtoull(frame.window(), nullptr, 10);
    probe.resize(window, 1026, 514);
    while (std::string(frame.size()) != "1026\t514" && Clock::now() < give_up)
        std::this_thread::yield();
    if (std::string(frame.size()) != "1026\t514") return state.SkipWithError("no resize");
    const vantrel::DisplayThread& display = *frame.display();
    double host_s = 0;
    int round = 0;
    for (auto _ : state) {
        frame.setcommand(round++ % 2 ? "ClearMatrixArray" : "DrawArrayBox\t0\t0\t128\t64\t1");
        const std::uint64_t shown = display.shows_done();
        const auto start = Clock::now();
        frame.setcommand("UpdateMatrixBoard");
        host_s += std::chrono::duration<double>(Clock::now() - start).count();
        while (display.shows_done() == shown) std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["host_us"] = host_s * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UpdateMatrixBoardDoubleWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The display thread's own share of a show into that window: the smooth scaling alone.
void BM_ScaleBoardToDoubleWindow(benchmark::State& state) {
    picture::RgbPicture board, out;
    board.create(pelmora::kPictureWidth, pelmora::kPictureHeight, picture::rgb(140, 166, 106));
    out.create(2 * pelmora::kPictureWidth, 2 * pelmora::kPictureHeight, 0);
    for (auto _ : state) {
        vantrel::scale_smooth(board, out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(BM_ScaleBoardToDoubleWindow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
