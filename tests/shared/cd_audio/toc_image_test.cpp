// Disc images given by a cdrdao .toc: the disc laid out from the pieces it lists, the samples
// read back in each file's byte order, and why a .toc cannot be played.
#include "shared/cd_audio/toc_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cd_audio::CueImage;

// One raw audio sector is 588 frames of two 16-bit samples: 588 × 2 × 2 = 2352 bytes.
constexpr int kSectorBytes = 2352;
// read_sector fills twice this many int16 values, two to a frame.
constexpr int kSamplesPerSector = 588;

// A folder of the test's own, removed when the test is done.
class TocImage : public ::testing::Test {
  protected:
    // A random number in the name keeps this test's files apart from any others in the shared
    // temporary folder.
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / ("toc-image-" + std::to_string(std::random_device()()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // The error_code overload of remove_all does not throw, so a folder that cannot be removed
        // does not fail TearDown.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    void write(const std::string& name, const std::string& bytes) {
        // Binary mode writes the bytes as given, with no line-end translation.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    // A raw file of that many sectors, each byte the sector's number: a read shows which
    // sector of the file it came from.
    void write_sectors(const std::string& name, int sectors) {
        std::string bytes;
        // char(s + 1) fills sector 0 with 0x01 bytes, sector 1 with 0x02, and so on up to sector
        // 19 with 0x14.
        for (int s = 0; s < sectors; ++s) bytes += std::string(kSectorBytes, char(s + 1));
        write(name, bytes);
    }
    // Bare names such as a.bin are written into folder_, so the opener finds them beside the .toc
    // path it is given. The result holds either the image or the reason it cannot be played.
    std::variant<CueImage, std::string> open(const std::string& toc) {
        write("disc.toc", toc);
        return cd_audio::open_toc_image((folder_ / "disc.toc").string(), toc);
    }
    fs::path folder_;
};

// Starts and leadout are sector counts from the disc's start. In the third case track 1 takes 4
// sectors, and track 2's 2-sector PREGAP puts its start at 6, with its 3 sectors ending at 9.
// Track 3's START 00:00:01 moves its start to 10, while its 6 sectors end the disc at 15. In the
// fourth, 3 sectors of SILENCE plus 1176 samples (2 sectors) form the pregap, so the track starts
// at 5.
TEST_F(TocImage, LaysTheTracksOutFromThePiecesItLists) {
    struct Case {
        const char* name;
        std::string toc;
        std::vector<std::int32_t> starts;
        std::int32_t leadout;
    };
    // a.bin holds 20 sectors; 00:00:05 is 5 sectors, 588 samples one sector.
    const std::vector<Case> cases = {
        {"two tracks from one file, by times",
         "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0 00:00:05\nTRACK AUDIO\nFILE \"a.bin\" 00:00:05 "
         "00:00:07\n",
         {0, 5},
         12},
        {"a file to its end, a start in samples",
         "TRACK AUDIO\nAUDIOFILE \"a.bin\" 2940\n",
         {0},
         15},
        {"a pregap of silence and a START inside the track's data",
         "TRACK AUDIO\nFILE \"a.bin\" 0 00:00:04\nTRACK AUDIO\nPREGAP 00:00:02\nFILE \"a.bin\" 0 "
         "00:00:03\nTRACK AUDIO\nFILE \"a.bin\" 0 00:00:06\nSTART 00:00:01\n",
         {0, 6, 10},
         15},
        {"START without a time: what came before is the pregap",
         "TRACK AUDIO\nSILENCE 00:00:03\nZERO AUDIO 1176\nSTART\nFILE \"a.bin\" #2352 0 00:00:10\n"
         "INDEX 00:00:01\n",
         {5},
         15},
        {"a data track keeps its place, with comments, flags and CD_TEXT read past",
         "// made by hand\nCD_ROM_XA\nCATALOG \"0000000000000\"\nCD_TEXT { LANGUAGE_MAP { 0 : EN } "
         "LANGUAGE 0 { TITLE \"x \\\" TRACK\" } }\nTRACK MODE1\nDATAFILE \"data.iso\"\n"
         "TRACK AUDIO\nNO COPY\nPRE_EMPHASIS\nTWO_CHANNEL_AUDIO\nISRC \"DEXXX0000001\"\n"
         "FILE \"a.bin\" 0 00:00:02\n",
         {0, 3},
         5},
    };
    // 20 sectors let the second case start 2940 samples (5 sectors) in and run 15 sectors to the
    // file's end. data.iso holds three 2048-byte MODE1 sectors, so the audio track after it starts
    // at 3.
    write_sectors("a.bin", 20);
    write("data.iso", std::string(3 * 2048, 'd'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = open(c.toc);
        // When opening fails, the variant holds the reason string, which is printed with the
        // failure.
        ASSERT_TRUE(std::holds_alternative<CueImage>(image)) << std::get<std::string>(image);
        const auto& toc = std::get<CueImage>(image).disc.toc;
        EXPECT_EQ(toc.track_starts, c.starts);
        EXPECT_EQ(toc.leadout, c.leadout);
    }
}

TEST_F(TocImage, ReadsRawFilesBigEndianUnlessSwappedAndWaveFilesByTheirHeader) {
    // Every file stores this one value, so matching first and last samples show the whole sector
    // was read in the right byte order.
    const std::int16_t sample = 0x1234;
    auto sector_of = [](char first, char second) {
        std::string s;
        for (int i = 0; i < kSectorBytes / 2; ++i) s += std::string{first, second};
        return s;
    };
    // Stored high byte first and read as is. little.raw stores the value low byte first and reads
    // back right only because its FILE line says SWAP.
    write("big.bin", sector_of(0x12, 0x34));
    write("little.raw", sector_of(0x34, 0x12));
    const std::string data = sector_of(0x34, 0x12);
    // Writes the n lowest bytes of v, lowest first, as RIFF fields are stored.
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(v >> (8 * i) & 0xff);
        return s;
    };
    // A 44-byte header, with a RIFF size of 36 plus the data and a 16-byte fmt chunk: PCM, 2
    // channels, 44100 Hz, 4 bytes a frame, 16 bits. Then comes one sector of little-endian data.
    // The upper-case .WAV name is still read as a wave file.
    write("song.WAV", "RIFF" + le(36 + kSectorBytes, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) +
                          le(2, 2) + le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2) +
                          "data" + le(kSectorBytes, 4) + data);
    auto image = open(
        "TRACK AUDIO\nFILE \"big.bin\" 0\nTRACK AUDIO\nFILE \"little.raw\" SWAP 0\n"
        "TRACK AUDIO\nSILENCE 588\nFILE \"song.WAV\" 0\n");
    ASSERT_TRUE(std::holds_alternative<CueImage>(image)) << std::get<std::string>(image);
    // SILENCE 588 is one sector inside track 3, with no START after it, so track 3 starts at 2,
    // where the silence begins.
    const std::vector<std::int32_t> starts = {0, 1, 2};
    EXPECT_EQ(std::get<CueImage>(image).disc.toc.track_starts, starts);
    cd_audio::CueImageReader reader(std::get<CueImage>(image));
    std::vector<std::int16_t> samples(kSamplesPerSector * 2);
    // Sector 2 is the silence and reads as 0. Sector 3 is the wave data.
    const std::vector<std::pair<std::int32_t, std::int16_t>> expected = {
        {0, sample}, {1, sample}, {2, 0}, {3, sample}};
    for (auto [sector, value] : expected) {
        SCOPED_TRACE(sector);
        ASSERT_TRUE(reader.read_sector(sector, samples.data()));
        EXPECT_EQ(samples.front(), value);
        EXPECT_EQ(samples.back(), value);
    }
    // The disc ends after sector 3.
    EXPECT_FALSE(reader.read_sector(4, samples.data())) << "past the disc's end";
}

TEST_F(TocImage, SaysWhyItCannotBePlayed) {
    // a.bin holds 4 sectors. 00:00:05 from 0 runs past them, a start at 00:00:04 leaves none, and
    // 100 samples is no whole sector of 588.
    write_sectors("a.bin", 4);
    // A folder whose name looks like a data file, so that it is refused as no plain file.
    fs::create_directory(folder_ / "folder.bin");
    struct Case {
        std::string toc;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"CD_DA\n", "no TRACK"},
        {"TRACK AUDIO\nFILE \"gone.bin\" 0\n", "its file gone.bin is missing"},
        {"TRACK AUDIO\nFILE \"folder.bin\" 0\n", "its file folder.bin is no plain file"},
        {"FILE \"a.bin\" 0\n", "line 1: FILE before the first TRACK"},
        {"TRACK AUDIO\n\nFILE \"a.bin\" 0 00:00:05\n",
         "line 3: the sectors from a.bin run past its end"},
        {"TRACK AUDIO\nFILE \"a.bin\" 00:00:04\n",
         "line 2: a.bin holds no sectors after its start"},
        {"TRACK AUDIO\nFILE \"a.bin\"\n", "line 2: FILE needs a time"},
        {"TRACK AUDIO\nFILE \"a.bin\" 0 100\n", "line 2: FILE is no whole number of sectors long"},
        {"TRACK AUDIO\nFILE \"a.bin\" 0\nSTART 00:00:04\n",
         "line 1: track 1 holds no sectors after its start"},
        {"TRACK AUDIO\nFILE \"a.bin\" 0 00:61:00\n", "line 2: 00:61:00 is no time"},
        {"TRACK AUDIO\nFILE \"a.bin\n", "line 2: a string is left open"},
        {"TRACK AUDIO\nFIFO \"/tmp/p\" 00:00:01\n", "line 2: FIFO cannot be played"},
        {"TRACK SPEECH\n", "line 1: track mode SPEECH is unknown"},
        {"TRACK AUDIO RW\n", "line 1: audio with subchannel data cannot be played"},
        {"TRACK AUDIO\nVOLUME 3\n", "line 2: VOLUME is unknown"},
        {"TRACK AUDIO\nCD_TEXT {\n", "line 2: a { is left open"},
        {"TRACK AUDIO\nSILENCE 99:59:74\nSILENCE 00:00:02\n",
         "the tracks run past 99:59:74, longer than a CD"},
    };
    for (const Case& c : cases) {
        auto image = open(c.toc);
        // Each case must fail, with exactly the reason text given.
        ASSERT_TRUE(std::holds_alternative<std::string>(image)) << c.toc;
        EXPECT_EQ(std::get<std::string>(image), c.why) << c.toc;
    }
}

// The string in the NUL case is built with an explicit length of 11, so the NUL byte stays in it.
// Neither that text nor an empty one counts as a .toc.
TEST(LooksLikeToc, WhenATrackKeywordStandsOutsideCommentsAndStrings) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"CD_DA\nTRACK AUDIO\n", true},
        {"TRACK MODE1 RW_RAW", true},
        {"// TRACK AUDIO\nCD_DA\n", false},
        {"CATALOG \"TRACK\"\n", false},
        {"Dear friend,\nthe songs are on the stick.\n", false},
        {std::string("TRACK\0AUDIO", 11), false},
        {"", false},
    };
    for (const auto& [text, is_toc] : cases)
        EXPECT_EQ(cd_audio::looks_like_toc(text), is_toc) << text;
}

}  // namespace
