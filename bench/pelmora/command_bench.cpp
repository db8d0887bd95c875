// The LCD board's command costs on the host thread, through the loaded Pelmora.dll.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "modules/api/module_binding.h"
#include "modules/frame/call_recorder.h"
#include "shared/glyphs/text_layout.h"

namespace {

namespace fs = std::filesystem;

vantrel::ModuleBinding started(const std::string& path) {
    vantrel::ModuleBinding b(path);
    b.init();
    b.start(0, 0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::string(b.ready()) != "yes" && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return b;
}

vantrel::ModuleBinding& module() {
    static vantrel::ModuleBinding m = started(PELMORA_PATH);
    return m;
}

// A second instance of the module (a copy under its own name, as the console loads it) that
// records every call, as it does with VANTREL_RECORD in its environment.
struct RecordingModule {
    fs::path folder = fs::temp_directory_path() / ("bench-record-" + std::to_string(::getpid()));
    fs::path record = folder / "session.rec";
    vantrel::ModuleBinding m = [this] {
        fs::create_directories(folder);
        fs::copy_file(PELMORA_PATH, folder / "Pelmora-recording.dll");
        ::setenv("VANTREL_RECORD", record.c_str(), 1);
        vantrel::ModuleBinding b = started(folder / "Pelmora-recording.dll");
        ::unsetenv("VANTREL_RECORD");
        return b;
    }();
    ~RecordingModule() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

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

void count_lines(benchmark::State& state, size_t lines) {
    state.counters["lines"] = static_cast<double>(lines);
    // Seconds per line (shown with an SI prefix: n for nanoseconds).
    state.counters["per_line"] = benchmark::Counter(
        static_cast<double>(lines),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlayerUpload(benchmark::State& state) {
    auto& m = module();
    const auto lines = player_upload();
    for (auto _ : state)
        for (const auto& line : lines) m.setcommand(line.c_str());
    count_lines(state, lines.size());
}
BENCHMARK(BM_PlayerUpload)->Unit(benchmark::kMicrosecond);

// The same upload into a module that records it: the difference to BM_PlayerUpload is what
// recording costs the host thread per line.
void BM_PlayerUploadRecorded(benchmark::State& state) {
    static RecordingModule recording;
    const auto lines = player_upload();
    for (auto _ : state)
        for (const auto& line : lines) recording.m.setcommand(line.c_str());
    count_lines(state, lines.size());
}
BENCHMARK(BM_PlayerUploadRecorded)->Unit(benchmark::kMicrosecond);

// Recording alone: the upload's lines formatted and written, without drawing.
void BM_RecordUpload(benchmark::State& state) {
    const fs::path file = fs::temp_directory_path() / ("bench-lines-" + std::to_string(::getpid()));
    vantrel::CallRecorder recorder;
    recorder.open(file, "13516878");
    recorder.note("init");
    const auto lines = player_upload();
    for (auto _ : state)
        for (const auto& line : lines) recorder.note("setcommand", line.c_str());
    count_lines(state, lines.size());
    fs::remove(file);
}
BENCHMARK(BM_RecordUpload)->Unit(benchmark::kMicrosecond);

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
