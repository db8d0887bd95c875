// The CD player's board updates and its CPU use while it plays.
//
// Both run against the built Pelmora.dll (found by its bare name beside this program) and
// want an X display for the module's and the player's windows (scripts/with-xvfb).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "apps/discotrel/bound_module.h"
#include "apps/discotrel/player_session.h"
#include "apps/discotrel/ui/discotrel_ports.h"
#include "platform/cd_audio/system_cd_audio.h"
#include "tests/platform/cd_audio/disc_image.h"

using namespace discotrel;

namespace {

void real_sleep(std::chrono::milliseconds ms) {
    std::this_thread::sleep_for(ms);
}

// Counts the lines it passes on to the module.
class CountingModule : public BoardModule {
  public:
    explicit CountingModule(std::unique_ptr<BoardModule> real) : real_(std::move(real)) {}
    std::string init() override { return real_->init(); }
    std::string start(int x, int y) override { return real_->start(x, y); }
    void setcommand(const char* line) override {
        ++lines;
        real_->setcommand(line);
    }
    long long lines = 0;

  private:
    std::unique_ptr<BoardModule> real_;
};

// One time-line update while a track plays: second 83 (then 84, so that every update changes
// the picture) of a 245-second track 3 of 12, with the status line "Play Track 3 / 12" and
// the frame; about 1,058 command lines.
void BM_ShowTextOfAPlayingTrack(benchmark::State& state) {
    auto real = load_board_module("Pelmora.dll");
    if (!real) {
        state.SkipWithError("Pelmora.dll not found beside the benchmark");
        return;
    }
    CountingModule module(std::move(real));
    BoardOutput board;
    if (board.bind(module, real_sleep) != BindFailure::None) {
        state.SkipWithError("the module did not start");
        return;
    }
    board.show_line(kStatusLine, "Play Track 3 / 12");
    module.lines = 0;
    const char* const lines[] = {"83 / 245   3 / 12", "84 / 245   3 / 12"};
    long long i = 0;
    for (auto _ : state) board.show_line(kTimeLine, lines[i++ & 1]);
    state.counters["lines_per_update"] =
        benchmark::Counter(double(module.lines) / double(state.iterations()));
}
BENCHMARK(BM_ShowTextOfAPlayingTrack)->Unit(benchmark::kMillisecond);

// The same line drawn again, as most polls of a playing track do: the picture is compared
// with the one on the board and nothing is sent.
void BM_ShowUnchangedTimeLine(benchmark::State& state) {
    auto real = load_board_module("Pelmora.dll");
    if (!real) {
        state.SkipWithError("Pelmora.dll not found beside the benchmark");
        return;
    }
    CountingModule module(std::move(real));
    BoardOutput board;
    if (board.bind(module, real_sleep) != BindFailure::None) {
        state.SkipWithError("the module did not start");
        return;
    }
    board.show_line(kStatusLine, "Play Track 3 / 12");
    board.show_line(kTimeLine, "83 / 245   3 / 12");
    module.lines = 0;
    for (auto _ : state) board.show_line(kTimeLine, "83 / 245   3 / 12");
    state.counters["lines_per_update"] =
        benchmark::Counter(double(module.lines) / double(state.iterations()));
}
BENCHMARK(BM_ShowUnchangedTimeLine)->Unit(benchmark::kMicrosecond);

double cpu_seconds(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The whole player (window, event loop, real CD-audio layer, module) playing a track of a
// disc image through the ALSA null device for 10 s: CPU time of the process over wall time.
void BM_PlayerCpuWhilePlaying(benchmark::State& state) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("discotrel-bench-" + std::to_string(::getpid()));
    const std::string image = discotrel_test::write_cue_bin_image(folder, {14, 3});
    auto cd = platform::cd::open_system_cd_audio({image}, "null");
    DiscotrelPorts ports;
    PlayerSession session(
        *cd, ports, [] { return load_board_module("Pelmora.dll"); }, real_sleep);
    if (!session.start()) {
        state.SkipWithError("the player did not start");
        return;
    }
    // Choose the image (the last drive) and play its first track.
    session.player().control(Control::DriveList, session.drives().count() - 1);
    session.player().control(Control::Start);
    long long passes = 0;
    for (auto _ : state) {
        const double cpu0 = cpu_seconds(), own0 = cpu_seconds(RUSAGE_THREAD);
        const auto t0 = std::chrono::steady_clock::now();
        const auto end = t0 + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            session.pass();
            ++passes;
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["cpu_percent_of_one_core"] = 100.0 * (cpu_seconds() - cpu0) / wall;
        // The player's own thread; the rest is the module's display thread and the play.
        state.counters["player_thread_cpu_percent"] =
            100.0 * (cpu_seconds(RUSAGE_THREAD) - own0) / wall;
        state.counters["passes_per_second"] = double(passes) / wall;
        state.counters["still_playing"] = session.player().playing() ? 1 : 0;
    }
    session.finish();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlayerCpuWhilePlaying)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
