// Whole-process conversion of a 4000 × 3000 JPEG and JPEG 2000 picture to a 96 × 28 SWR file:
// `pixlane IN OUT.swr` against `convert IN -filter Box -resize 96x28! -threshold 50% OUT.pbm`.
// The pictures are made once at start: a photograph-like mix of gradients, shapes and noise,
// so the codecs have real work (a flat picture would decode unrealistically fast).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/pixlane/bw_picture.h"
#include "apps/pixlane/picture_files.h"
#include "platform/picture_codecs/picture_codecs.h"

extern char** environ;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

struct Inputs {
    std::filesystem::path folder;
    std::string jpeg, jpeg2000;

    Inputs() {
        folder =
            std::filesystem::temp_directory_path() / ("pixlane-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        platform::DecodedPicture picture{kWidth, kHeight,
                                         std::vector<uint8_t>(size_t{kWidth} * kHeight * 3)};
        uint32_t seed = 1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &picture.rgb[(size_t{static_cast<size_t>(y)} * kWidth + x) * 3];
                seed = seed * 1664525 + 1013904223;
                const int noise = static_cast<int>(seed >> 27) - 16;
                const int dx = x - 2000, dy = y - 1500;
                const bool disc = dx * dx + dy * dy < 900 * 900;
                p[0] = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + noise, 0, 255));
                p[1] = static_cast<uint8_t>(std::clamp((disc ? 40 : 200) + noise, 0, 255));
                p[2] = static_cast<uint8_t>(
                    std::clamp(((x / 150 + y / 150) % 2 ? 230 : 20) + noise, 0, 255));
            }
        jpeg = (folder / "photo.jpg").string();
        jpeg2000 = (folder / "photo.jp2").string();
        pixlane::write_whole_file(jpeg, platform::encode_jpeg(picture, 90));
        pixlane::write_whole_file(
            jpeg2000, platform::encode_jpeg2000(picture, platform::Jpeg2000Container::Jp2, 20));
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

void convert_with(benchmark::State& state, const std::string& input, bool imagemagick) {
    const std::string out = (inputs().folder / (imagemagick ? "out.pbm" : "out.swr")).string();
    std::vector<std::string> command =
        imagemagick ? std::vector<std::string>{"convert", input,        "-filter", "Box", "-resize",
                                               "96x28!",  "-threshold", "50%",     out}
                    : std::vector<std::string>{PIXLANE_PROGRAM, input, out};
    for (auto _ : state) {
        if (run(command) != 0) {
            state.SkipWithError(("failed: " + command[0]).c_str());
            break;
        }
    }
}

void BM_PixlaneJpeg(benchmark::State& s) {
    convert_with(s, inputs().jpeg, false);
}
void BM_ImageMagickJpeg(benchmark::State& s) {
    convert_with(s, inputs().jpeg, true);
}
void BM_PixlaneJpeg2000(benchmark::State& s) {
    convert_with(s, inputs().jpeg2000, false);
}
void BM_ImageMagickJpeg2000(benchmark::State& s) {
    convert_with(s, inputs().jpeg2000, true);
}

BENCHMARK(BM_PixlaneJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageMagickJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PixlaneJpeg2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageMagickJpeg2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
