// Whole-process conversion of a 4000 × 3000 JPEG and JPEG 2000 picture to a 96 × 28 SWR file:
// `pixlane IN OUT.swr` against `convert IN -filter Box -resize 96x28! -threshold 50% OUT.pbm`,
// and the JPEG 2000 pictures (the photo and the plasma, whose many board pixels near the
// threshold make the hard case) against `vipsthumbnail IN -s 96x28!`. The pictures
// (test_photo.h, plasma_fractal.h) are made once at start.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/pixlane/plasma_fractal.h"
#include "bench/pixlane/test_photo.h"
#include "platform/os/contained_call.h"

extern char** environ;

namespace {

struct Inputs {
    std::filesystem::path folder;
    std::string jpeg, jpeg2000, plasma;

    Inputs() {
        folder =
            std::filesystem::temp_directory_path() / ("pixlane-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        bench_pictures::write_test_photos(folder.string());
        bench_pictures::write_plasma(folder.string());
        jpeg = (folder / "photo.jpg").string();
        jpeg2000 = (folder / "photo.jp2").string();
        plasma = (folder / "plasma.jp2").string();
    }
    ~Inputs() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const Inputs& inputs() {
    static const Inputs instance;
    return instance;
}

// Runs a program to its end; its exit status, or -1.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class Peer { None, ImageMagick, Vips };

void convert_with(benchmark::State& state, const std::string& input, Peer peer) {
    const std::filesystem::path folder = inputs().folder;
    std::vector<std::string> command;
    switch (peer) {
        case Peer::None:
            command = {PIXLANE_PROGRAM, input, (folder / "out.swr").string()};
            break;
        case Peer::ImageMagick:
            command = {"convert",    input,     "-filter",
                       "Box",        "-resize", "96x28!",
                       "-threshold", "50%",     (folder / "out.pbm").string()};
            break;
        case Peer::Vips:
            command = {"vipsthumbnail", input, "-s", "96x28!", "-o", (folder / "out.png").string()};
            break;
    }
    for (auto _ : state) {
        if (run(command) != 0) {
            state.SkipWithError(("failed: " + command[0]).c_str());
            break;
        }
    }
}

void BM_PixlaneJpeg(benchmark::State& s) {
    convert_with(s, inputs().jpeg, Peer::None);
}
void BM_ImageMagickJpeg(benchmark::State& s) {
    convert_with(s, inputs().jpeg, Peer::ImageMagick);
}
void BM_PixlaneJpeg2000(benchmark::State& s) {
    convert_with(s, inputs().jpeg2000, Peer::None);
}
void BM_ImageMagickJpeg2000(benchmark::State& s) {
    convert_with(s, inputs().jpeg2000, Peer::ImageMagick);
}
void BM_VipsJpeg2000(benchmark::State& s) {
    convert_with(s, inputs().jpeg2000, Peer::Vips);
}
void BM_PixlanePlasma(benchmark::State& s) {
    convert_with(s, inputs().plasma, Peer::None);
}
void BM_VipsPlasma(benchmark::State& s) {
    convert_with(s, inputs().plasma, Peer::Vips);
}

// What the child process that every picture load runs in costs by itself: a fork, a pipe
// and a wait around work that does nothing.
void BM_ContainedCallAlone(benchmark::State& state) {
    for (auto _ : state) {
        const auto bytes = platform::run_contained([] { return std::vector<uint8_t>(2689, 1); },
                                                   platform::ContainedLimits{});
        if (!bytes) state.SkipWithError("the child failed");
    }
}

BENCHMARK(BM_ContainedCallAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PixlaneJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageMagickJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PixlaneJpeg2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageMagickJpeg2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_VipsJpeg2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixlanePlasma)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_VipsPlasma)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
