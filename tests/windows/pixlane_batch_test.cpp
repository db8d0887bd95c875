// pixlane.exe as a user runs it from a command line: the picture codecs' fixtures converted as
// the Linux build's pixlane converts them (pixlane_conversions.txt; every board pixel whose mean
// lies beyond the decoders' difference from the threshold is the same), every output kind
// written into a folder named with any letters and read back, JPEG 2000 refused, every failure
// with its line and status, and a decode that crashes ending as the usual error.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/pixlane/bmp_format.h"
#include "apps/pixlane/picture_decoding.h"
#include "apps/pixlane/picture_files.h"
#include "apps/pixlane/swr_format.h"
#include "platform/os/contained_work.h"
#include "platform/win32/wide_text.h"
#include "shared/text/cp1252.h"
#include "tests/windows/picture_fixtures.h"
#include "tests/windows/wide_scratch_folder.h"
#include "tests/windows/wine_child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace pixlane;
using windows_test::kFixtures;
using windows_test::read_bytes;

constexpr DWORD kConversionLimitMs = 120'000;

struct ProgramRun {
    DWORD status;
    std::string out, err;
};

ProgramRun run_pixlane(const std::vector<std::wstring>& args) {
    std::wstring line =
        L"\"" + (windows_test::WideScratchFolder::programs_folder() / L"pixlane.exe").wstring() +
        L"\"";
    for (const std::wstring& a : args) line += L" \"" + a + L"\"";
    windows_test::Child child(line);
    EXPECT_TRUE(child.started());
    ProgramRun run;
    run.out = child.rest_of_output();
    run.err = child.errors();
    run.status = child.exit_code(kConversionLimitMs);
    return run;
}

std::wstring fixture(const std::string& name) {
    return (fs::current_path() / platform::widen_path(kFixtures) / platform::widen_path(name))
        .wstring();
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

BwPicture read_swr_file(const fs::path& path) {
    const std::vector<uint8_t> bytes = read_bytes(path);
    EXPECT_EQ(bytes.size(), write_swr(BwPicture{}).size()) << path;
    return read_swr(bytes);
}

struct Conversion {
    std::string name, input;
    std::vector<std::string> options;
};

std::vector<Conversion> read_conversions() {
    std::vector<Conversion> out;
    std::ifstream in(PIXLANE_CONVERSIONS);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Conversion c;
        fields >> c.name >> c.input;
        for (std::string option; fields >> option;) c.options.push_back(option);
        out.push_back(c);
    }
    return out;
}

bool has(const std::vector<std::string>& options, const char* option) {
    return std::find(options.begin(), options.end(), option) != options.end();
}

// How close to the threshold a board pixel's mean may lie and still be compared: PNG means are
// exact on both systems, so every pixel; JPEG means lie within the layout's measured
// difference of WIC's decode from libjpeg's, and at least the 2 levels the editor is held to.
std::optional<float> compared_beyond(const Conversion& c) {
    const std::string stem = c.input.substr(0, c.input.find('.'));
    if (c.input.ends_with(".png")) return std::nullopt;
    for (const windows_test::JpegLayout& layout : windows_test::kJpegFixtures)
        if (stem == layout.name) return std::max(2.0f, layout.cell_most);
    ADD_FAILURE() << "no layout for " << c.input;
    return 0.0f;
}

TEST(PixlaneBatch, ConvertsTheFixturesAsTheLinuxBuildDoes) {
    const std::vector<Conversion> conversions = read_conversions();
    ASSERT_GE(conversions.size(), 20u) << PIXLANE_CONVERSIONS;
    const auto references = windows_test::read_reference();
    const windows_test::WideScratchFolder folder(L"Jiří Š bilder");
    for (const Conversion& c : conversions) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> args;
        for (const std::string& option : c.options) args.push_back(platform::widen_path(option));
        const fs::path out = folder.path() / L"Ausgabe ä.swr";
        args.push_back(fixture(c.input));
        args.push_back(out.wstring());
        const ProgramRun run = run_pixlane(args);
        ASSERT_EQ(run.status, 0u) << run.err;
        EXPECT_EQ(run.err, "");
        const BwPicture windows = read_swr_file(out);
        const BwPicture linux = read_swr_file(fs::path(fixture(c.name + ".linux.swr")));

        const std::optional<float> beyond = compared_beyond(c);
        if (!beyond) {
            EXPECT_EQ(windows, linux);
            continue;
        }
        // Dithering spreads each mean's difference to its neighbours, and fitting averages
        // other cells than the reference's: those are compared on exact (PNG) input only.
        ASSERT_FALSE(has(c.options, "--dither") || has(c.options, "--fit")) << c.name;
        const auto found = references.find(c.input.substr(0, c.input.find('.')));
        ASSERT_NE(found, references.end());
        const windows_test::Reference& ref = found->second;
        ASSERT_EQ(ref.means.size(), size_t{kPixelCount} * 3);
        int threshold = kWhiteFrom;
        const auto at = std::find(c.options.begin(), c.options.end(), "--threshold");
        if (at != c.options.end()) threshold = std::stoi(*(at + 1));
        int compared = 0, differing = 0;
        for (int i = 0; i < kPixelCount; ++i) {
            const float* mean = &ref.means[size_t(i) * 3];
            const float level = std::min({mean[0], mean[1], mean[2]});
            // A level from the threshold up is white: on the unrounded mean, from half below.
            if (std::abs(level - (threshold - 0.5f)) <= *beyond) continue;
            ++compared;
            if (windows.black[i] != linux.black[i]) ++differing;
        }
        EXPECT_EQ(differing, 0) << "of " << compared << " board pixels compared";
        // The picture's means spread around the threshold: most pixels are compared.
        EXPECT_GT(compared, kPixelCount * 9 / 10);
    }
}

// Every output kind by its extension, in a folder with any letters; each reads back as the
// picture it holds, the text kinds with the label that their name gives. The files stay in
// the fixtures' folder for the Linux build to read back.
TEST(PixlaneBatch, WritesEveryKindThatReadsBack) {
    const fs::path input = fixture("rgb-8.linux.swr");
    const BwPicture picture = read_swr_file(input);
    ASSERT_NE(picture, BwPicture{});
    const windows_test::WideScratchFolder folder(L"Jiří Š bilder");
    const fs::path saved = fs::current_path() / platform::widen_path(kFixtures) / L"saved";
    fs::create_directories(saved);
    struct Case {
        const wchar_t* name;
        FileKind kind;
    };
    const Case cases[] = {
        {L"Bild ö.swr", FileKind::Swr}, {L"Bild ö.RAW", FileKind::Raw},
        {L"Bild ö.pbi", FileKind::Pbi}, {L"Bild ö.inc", FileKind::Asm},
        {L"Bild ö.bmp", FileKind::Bmp}, {L"Bild ö.jpg", FileKind::Jpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::narrow_path(c.name));
        const fs::path out = folder.path() / c.name;
        const ProgramRun run = run_pixlane({input.wstring(), out.wstring()});
        ASSERT_EQ(run.status, 0u) << run.err;
        const std::vector<uint8_t> bytes = read_bytes(out);
        if (c.kind != FileKind::Jpeg) {
            EXPECT_EQ(bytes, save_picture(c.kind, picture, text::utf8_to_cp1252("Bild ö")));
        }
        // And back: each kind to SWR.
        const fs::path back = folder.path() / L"zurück.swr";
        const ProgramRun read = run_pixlane({out.wstring(), back.wstring()});
        ASSERT_EQ(read.status, 0u) << read.err;
        EXPECT_EQ(read_swr_file(back), picture);
        fs::copy_file(out, saved / c.name, fs::copy_options::overwrite_existing);
    }
}

TEST(PixlaneBatch, ABmpWithOptionsConvertsAsTheEditorsCore) {
    const windows_test::WideScratchFolder folder(L"Jiří Š bilder");
    RgbImage ramp(300, 90);
    for (int y = 0; y < ramp.height; ++y)
        for (int x = 0; x < ramp.width; ++x)
            std::fill_n(ramp.pixel(x, y), 3, static_cast<uint8_t>(x * 255 / (ramp.width - 1)));
    const fs::path bmp = folder.path() / L"Verlauf.bmp";
    write_file(bmp, write_bmp(ramp));
    BlackAndWhite how;
    how.threshold = 90;
    how.dither = Dither::Ordered;
    std::string error;
    const std::optional<BwPicture> expected =
        convert_picture(write_bmp(ramp), &error, kMaxPicturePixels, how);
    ASSERT_TRUE(expected) << error;
    const fs::path out = folder.path() / L"Verlauf.swr";
    // A drive letter and forward slashes, as Windows takes them too.
    std::wstring forward = bmp.wstring();
    std::replace(forward.begin(), forward.end(), L'\\', L'/');
    const ProgramRun run =
        run_pixlane({L"--threshold", L"90", L"--dither", L"ordered", forward, out});
    ASSERT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(read_swr_file(out), *expected);
}

TEST(PixlaneBatch, FailuresGiveTheirLineAndStatus) {
    const windows_test::WideScratchFolder folder(L"Jiří Š bilder");
    const fs::path dir = folder.path();
    std::vector<uint8_t> cut = read_bytes(fixture("plain.jpg"));
    ASSERT_GT(cut.size(), 1000u);
    cut.resize(600);
    write_file(dir / L"kaputt.jpg", cut);
    // A JP2 file's signature and a bare codestream's start: enough to be known as JPEG 2000.
    write_file(dir / L"bild.jp2", {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A,
                                   0, 0, 0, 20, 'f', 't', 'y', 'p', 'j',  'p',  '2',  ' '});
    write_file(dir / L"bild.j2k", {0xFF, 0x4F, 0xFF, 0x51, 0, 41, 0, 0, 0, 0, 0, 0x40});
    write_file(dir / L"bild.jpg", read_bytes(fixture("plain.jpg")));
    const fs::path out = dir / L"aus.swr";
    struct Case {
        const char* name;
        std::vector<std::wstring> args;
        DWORD status;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"JP2", {dir / L"bild.jp2", out}, 1, "this build reads no JPEG 2000"},
        {"J2K", {dir / L"bild.j2k", out}, 1, "this build reads no JPEG 2000"},
        {"cut JPEG", {dir / L"kaputt.jpg", out}, 1, "konnte nicht gelesen werden"},
        {"missing", {dir / L"fehlt.bmp", out}, 1, "gibt es nicht"},
        {"a folder", {dir, out}, 1, "ist ein Ordner"},
        {"unknown kind", {dir / L"bild.jpg", dir / L"aus.gif"}, 2, "aus.gif"},
        {"wrong value", {L"--threshold", L"300", dir / L"bild.jpg", out}, 2, "--help"},
        {"one name", {dir / L"bild.jpg"}, 2, "--help"},
        // Windows names a file in either letter case.
        {"itself", {dir / L"bild.jpg", dir / L"BILD.JPG"}, 2, "ist dieselbe Datei wie"},
        {"no folder", {dir / L"bild.jpg", dir / L"nicht da" / L"x.swr"}, 1, "x.swr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = run_pixlane(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        if (c.status == 1) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(read_bytes(dir / L"bild.jpg"), read_bytes(fixture("plain.jpg")));
}

TEST(PixlaneBatch, HelpAndVersion) {
    const ProgramRun help = run_pixlane({L"--help"});
    EXPECT_EQ(help.status, 0u);
    EXPECT_NE(help.out.find("--threshold"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Wei\xC3\x9F"), std::string::npos) << help.out;
    // What this build does not read, it does not promise.
    EXPECT_NE(help.out.find("JPEG 2000 liest diese Ausgabe"), std::string::npos) << help.out;
    const ProgramRun version = run_pixlane({L"--version"});
    EXPECT_EQ(version.status, 0u);
    EXPECT_EQ(version.out.rfind("pixlane (Vantrel) ", 0), 0u) << version.out;
}

// A decode that crashes ends as the usual error, with the program going on; the real
// conversion runs in a hidden start of this program, whose main serves the works as
// pixlane.exe's does.
std::vector<uint8_t> crashing_conversion(std::span<const uint8_t>) {
    *static_cast<volatile int*>(nullptr) = 1;
    return {};
}
const platform::ContainedWork kCrashingConversion{"crashing-conversion", crashing_conversion};
const platform::ContainedWork kWorks[] = {kConversionWork, kCrashingConversion};

TEST(PixlaneContained, ACrashingDecodeIsTheUsualErrorAndTheNextDecodeWorks) {
    const std::vector<uint8_t> jpeg = read_bytes(fixture("sampling-444.jpg"));
    std::string error;
    EXPECT_FALSE(convert_picture_contained(jpeg, &error, {}, kCrashingConversion));
    EXPECT_EQ(error, "the decoder crashed (Access violation)");
    error.clear();
    const std::optional<BwPicture> contained = convert_picture_contained(jpeg, &error);
    ASSERT_TRUE(contained) << error;
    EXPECT_EQ(*contained, convert_picture(jpeg).value());
    EXPECT_FALSE(convert_picture_contained(std::vector<uint8_t>{0xFF, 0xD8, 0xFF}, &error));
    EXPECT_NE(error, "");
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> served = platform::serve_contained_work(argc, argv, kWorks))
        return *served;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
