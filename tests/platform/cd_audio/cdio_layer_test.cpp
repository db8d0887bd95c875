// The real CD-audio layer on a disc image the test writes, played through the ALSA null
// device: table of contents, lengths, the position advancing in real time, pause and
// resume positions, stop, the image's tray.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/cd_audio/system_cd_audio.h"
#include "tests/platform/cd_audio/disc_image.h"
#include "tests/support/scratch_folder.h"

using namespace cd_audio;
using platform::cd::open_system_cd_audio;
using namespace std::chrono_literals;

namespace {

// Generous bounds for what the clock drives: a test that passes ends long before them.
constexpr auto kPlayLimit = 5s;
// How long a position that must stay is watched.
constexpr auto kHoldWatch = 300ms;
// How far the position may run ahead of the real time that passed since the play began (the
// layer hands the device a little audio in advance).
constexpr int kLeadFrames = 60;

// Polls until the condition holds; false when it still does not after the limit.
bool wait_for(const std::function<bool()>& condition,
              std::chrono::milliseconds limit = kPlayLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A TMSF position's place in its track, in frames.
int frames_in_track(std::uint32_t p) {
    return (tmsf_minutes(p) * 60 + tmsf_seconds(p)) * kFramesPerSecond + tmsf_frames(p);
}

class CdioLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        image_ = discotrel_test::write_cue_bin_image(folder_.path(), {3, 4, 2});
        cd_ = open_system_cd_audio({image_}, "null");
        const auto roots = cd_->drive_roots();
        ASSERT_FALSE(roots.empty());
        ASSERT_EQ(roots.back(), image_);
        auto id = cd_->open(image_);
        ASSERT_TRUE(id);
        id_ = *id;
        ASSERT_TRUE(cd_->set_time_format(id_, TimeFormat::Tmsf));
    }
    void TearDown() override { cd_.reset(); }
    std::uint32_t status(Item item, int track = 0) {
        auto v = cd_->status(id_, item, track);
        EXPECT_TRUE(v) << "status request failed";
        return v.value_or(0);
    }
    Mode mode() { return static_cast<Mode>(status(Item::Mode)); }
    int seconds_in_track() {
        const auto p = status(Item::Position);
        return tmsf_minutes(p) * 60 + tmsf_seconds(p);
    }
    // Nothing tells that a position did not move: it is watched for a while, and the watch
    // ends at the first change.
    bool position_stays_at(std::uint32_t at) {
        return !wait_for([&] { return status(Item::Position) != at; }, kHoldWatch);
    }

    test_support::ScratchFolder folder_{"discotrel-cdio"};
    std::string image_;
    std::unique_ptr<CdAudio> cd_;
    DeviceId id_ = 0;
};

TEST_F(CdioLayer, ReadsTrackCountStartsAndLengthFromTheImage) {
    EXPECT_EQ(status(Item::NumberOfTracks), 3u);
    EXPECT_EQ(mode(), Mode::Stopped);
    ASSERT_TRUE(cd_->set_time_format(id_, TimeFormat::Msf));
    EXPECT_EQ(status(Item::Position, 2), pack_msf(0, 3, 0));
    EXPECT_EQ(status(Item::Position, 3), pack_msf(0, 7, 0));
    EXPECT_EQ(status(Item::Length), pack_msf(0, 9, 0));
    EXPECT_EQ(status(Item::Length, 2), pack_msf(0, 4, 0));
    EXPECT_FALSE(cd_->status(id_, Item::Position, 4));
}

TEST_F(CdioLayer, PlayAdvancesInRealTimeAndEndsAtItsEnd) {
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(cd_->play(id_, pack_tmsf(3, 0, 0, 0), std::nullopt));
    EXPECT_EQ(mode(), Mode::Playing);
    EXPECT_EQ(tmsf_track(status(Item::Position)), 3);
    // The null device takes data at once: the position still follows the clock. Read until a
    // second of the track has played, each position against the time passed since the play.
    int frames = 0;
    int ahead_by = 0;
    ASSERT_TRUE(wait_for([&] {
        const auto p = status(Item::Position);
        const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - began);
        EXPECT_EQ(tmsf_track(p), 3);
        frames = frames_in_track(p);
        ahead_by =
            std::max(ahead_by, frames - static_cast<int>(passed.count() * kFramesPerSecond / 1000));
        return frames >= kFramesPerSecond;
    })) << "position did not advance";
    EXPECT_LE(ahead_by, kLeadFrames) << "position ran ahead of real time";
    EXPECT_TRUE(wait_for([&] { return mode() == Mode::Stopped; }))
        << "a 2-second track should have ended";
}

TEST_F(CdioLayer, PlayToAPositionStopsThere) {
    ASSERT_TRUE(cd_->play(id_, pack_tmsf(1, 0, 2, 0), pack_tmsf(2, 0, 0, 0)));
    EXPECT_EQ(mode(), Mode::Playing);
    ASSERT_TRUE(wait_for([&] { return mode() != Mode::Playing; }));
    EXPECT_EQ(mode(), Mode::Stopped);
    EXPECT_EQ(tmsf_track(status(Item::Position)), 2) << "ended at the start of track 2";
}

TEST_F(CdioLayer, PauseKeepsThePositionAndPlayFromItResumes) {
    ASSERT_TRUE(cd_->play(id_, pack_tmsf(2, 0, 1, 0), std::nullopt));
    // Paused once the play reached the track's third second.
    ASSERT_TRUE(wait_for([&] { return seconds_in_track() >= 2; }));
    ASSERT_TRUE(cd_->pause(id_));
    EXPECT_EQ(mode(), Mode::Paused);
    const auto paused_at = status(Item::Position);
    EXPECT_EQ(tmsf_track(paused_at), 2);
    EXPECT_EQ(tmsf_seconds(paused_at), 2);
    EXPECT_TRUE(position_stays_at(paused_at)) << "the position moved while paused";

    ASSERT_TRUE(cd_->play(id_, paused_at, pack_tmsf(3, 0, 0, 0)));
    EXPECT_EQ(mode(), Mode::Playing);
    std::uint32_t p = paused_at;
    EXPECT_TRUE(wait_for([&] {
        p = status(Item::Position);
        return p != paused_at;
    })) << "the play did not resume";
    EXPECT_EQ(tmsf_track(p), 2);
    EXPECT_GT(frames_in_track(p), frames_in_track(paused_at));
}

TEST_F(CdioLayer, StopEndsThePlay) {
    const auto start = pack_tmsf(1, 0, 0, 0);
    ASSERT_TRUE(cd_->play(id_, start, std::nullopt));
    ASSERT_TRUE(wait_for([&] { return status(Item::Position) != start; }));
    ASSERT_TRUE(cd_->stop(id_));
    EXPECT_EQ(mode(), Mode::Stopped);
    const auto p = status(Item::Position);
    EXPECT_TRUE(position_stays_at(p)) << "the position moved after the stop";
}

TEST_F(CdioLayer, TheImagesTrayOpensAndClosesInTheLayer) {
    ASSERT_TRUE(cd_->play(id_, pack_tmsf(1, 0, 0, 0), std::nullopt));
    ASSERT_TRUE(cd_->set_door(id_, true));
    EXPECT_EQ(mode(), Mode::Open);
    EXPECT_FALSE(cd_->status(id_, Item::NumberOfTracks));
    EXPECT_FALSE(cd_->play(id_, pack_tmsf(1, 0, 0, 0), std::nullopt));
    ASSERT_TRUE(cd_->set_door(id_, false));
    EXPECT_EQ(mode(), Mode::Stopped);
    EXPECT_EQ(status(Item::NumberOfTracks), 3u);
}

// The audio that reaches the device is the image's audio of the played range, from whichever
// files the sheet names: the output goes through ALSA's tee plugin into a file beside the null
// device. Tracks 1 and 2 are played, across the border between two files where there is one.
TEST(CdioAudio, PlaysTheSamplesOfTheRangeFromTheFilesTheSheetNames) {
    struct Layout {
        const char* name;
        discotrel_test::ImageFiles files;
    };
    const Layout layouts[] = {
        {"disc.bin beside disc.cue", {}},
        {"a .bin of another name", {"audio.bin", false, false}},
        {"one .bin per track", {"", true, false}},
        {"one WAVE file per track", {"", true, true}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const test_support::ScratchFolder scratch("discotrel-tee");
        const auto& folder = scratch.path();
        const std::string image = discotrel_test::write_cue_image(folder, {1, 1, 1}, layout.files);
        EXPECT_FALSE(std::filesystem::exists(folder / "disc.bin") &&
                     layout.files.bin_name != "disc.bin");
        const auto heard = folder / "heard.raw";
        {
            auto cd = open_system_cd_audio({image}, "tee:null,'" + heard.string() + "',raw");
            const auto id = cd->open(image);
            ASSERT_TRUE(id);
            ASSERT_TRUE(cd->set_time_format(*id, TimeFormat::Tmsf));
            ASSERT_EQ(cd->status(*id, Item::NumberOfTracks), 3u);
            ASSERT_TRUE(cd->play(*id, pack_tmsf(1, 0, 0, 0), pack_tmsf(3, 0, 0, 0)));
            const auto deadline = std::chrono::steady_clock::now() + 6s;
            while (static_cast<Mode>(cd->status(*id, Item::Mode).value_or(0)) == Mode::Playing &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(50ms);
        }
        std::ifstream out(heard, std::ios::binary);
        const std::string got((std::istreambuf_iterator<char>(out)), {});
        const std::string expected =
            discotrel_test::tone_bytes(0, 1) + discotrel_test::tone_bytes(1, 1);
        ASSERT_EQ(got.size(), expected.size()) << "tracks 1 and 2 should have been played";
        EXPECT_TRUE(got == expected) << "the samples differ from the image's";
    }
}

// Sheets that cannot be played are drives that are not ready: listed, no tracks, no play, and
// the drive tells why (the player says it; the layer itself writes nothing). Closing the tray
// reads the sheet again.
class CdioCueSheet : public ::testing::Test {
  protected:
    void SetUp() override { image_ = discotrel_test::write_cue_image(folder_.path(), {2, 2}); }
    void write_sheet(const std::string& text) { std::ofstream(image_, std::ios::trunc) << text; }
    // Opens the image with a fresh layer and reads its mode; answers what the layer wrote on
    // standard error meanwhile.
    std::string open_image() {
        testing::internal::CaptureStderr();
        cd_ = open_system_cd_audio({image_}, "null");
        const auto id = cd_->open(image_);
        if (id) {
            id_ = *id;
            cd_->set_time_format(id_, TimeFormat::Tmsf);
            mode_ = static_cast<Mode>(cd_->status(id_, Item::Mode).value_or(0));
        }
        opened_ = id.has_value();
        return testing::internal::GetCapturedStderr();
    }

    test_support::ScratchFolder folder_{"discotrel-cue"};
    std::string image_;
    std::unique_ptr<CdAudio> cd_;
    DeviceId id_ = 0;
    bool opened_ = false;
    Mode mode_ = Mode::Stopped;
};

TEST_F(CdioCueSheet, BrokenSheetsAreDrivesThatAreNotReady) {
    // A data file that is a pipe: opening it would wait for a writer that never comes.
    const std::string pipe = (folder_.path() / "pipe.bin").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Broken {
        const char* name;
        std::string sheet;
        const char* why;  // a part of the drive's reason
    };
    const std::vector<Broken> cases = {
        // disc.bin lies beside it, but the sheet names another file.
        {"a missing file", "FILE \"missing.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "its file missing.bin is missing"},
        {"a file that is a pipe", "FILE \"pipe.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "its file pipe.bin is no plain file"},
        {"an index beyond any CD",
         "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
         "INDEX 01 4294967295:00:00\n",
         "line 5: time 4294967295:00:00 is no CD time"},
        {"an index past the data",
         "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
         "INDEX 01 40:00:00\n",
         "past the end of disc.bin (300 sectors)"},
        {"garbage", std::string("\0\x01\xff\"\"\"FILE\nTRACK\nINDEX\n\0", 20), "line "},
        {"an empty file", "", "no FILE"},
        {"a WAVE that is a raw file", "FILE \"disc.bin\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "disc.bin is no RIFF WAVE"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        write_sheet(c.sheet);
        EXPECT_EQ(open_image(), "") << "the layer says nothing by itself";
        ASSERT_TRUE(opened_) << "the sheet is a drive";
        EXPECT_EQ(mode_, Mode::NotReady);
        EXPECT_FALSE(cd_->status(id_, Item::NumberOfTracks));
        EXPECT_FALSE(cd_->status(id_, Item::Length));
        EXPECT_FALSE(cd_->play(id_, pack_tmsf(1, 0, 0, 0), std::nullopt));
        const std::string why = cd_->why_not_playable(id_);
        EXPECT_EQ(why.rfind("cannot be played: ", 0), 0u) << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        cd_.reset();
    }
}

TEST_F(CdioCueSheet, LengthsComeFromTheDataAndAMendedSheetCountsAfterTheTrayCloses) {
    // The last track runs to the end of the data, not to a time the sheet could name.
    write_sheet(
        "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
        "INDEX 01 00:01:00\n");
    EXPECT_EQ(open_image(), "");
    EXPECT_EQ(cd_->why_not_playable(id_), "");
    ASSERT_TRUE(cd_->set_time_format(id_, TimeFormat::Msf));
    EXPECT_EQ(cd_->status(id_, Item::Length), pack_msf(0, 4, 0));
    EXPECT_EQ(cd_->status(id_, Item::Length, 2), pack_msf(0, 3, 0));

    write_sheet("FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 09:00:00\n");
    EXPECT_EQ(cd_->status(id_, Item::NumberOfTracks), 2u) << "read once until the tray moves";
    EXPECT_EQ(cd_->why_not_playable(id_), "");
    ASSERT_TRUE(cd_->set_door(id_, true));
    ASSERT_TRUE(cd_->set_door(id_, false));
    EXPECT_EQ(static_cast<Mode>(cd_->status(id_, Item::Mode).value_or(0)), Mode::NotReady);
    EXPECT_NE(cd_->why_not_playable(id_).find("past the end of disc.bin"), std::string::npos)
        << cd_->why_not_playable(id_);
    ASSERT_TRUE(cd_->set_door(id_, true));
    EXPECT_EQ(cd_->why_not_playable(id_), "") << "an open tray holds no disc to judge";

    write_sheet("FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(cd_->set_door(id_, false));
    EXPECT_EQ(cd_->status(id_, Item::NumberOfTracks), 1u);
    EXPECT_EQ(cd_->why_not_playable(id_), "") << "the mended sheet plays";
}

TEST_F(CdioCueSheet, OneFilePerTrackGivesEachTrackItsFilesLength) {
    image_ =
        discotrel_test::write_cue_image(folder_.path() / "per-track", {2, 3, 1}, {"", true, true});
    EXPECT_EQ(open_image(), "");
    EXPECT_EQ(mode_, Mode::Stopped);
    ASSERT_TRUE(cd_->set_time_format(id_, TimeFormat::Msf));
    EXPECT_EQ(cd_->status(id_, Item::NumberOfTracks), 3u);
    EXPECT_EQ(cd_->status(id_, Item::Position, 2), pack_msf(0, 2, 0));
    EXPECT_EQ(cd_->status(id_, Item::Position, 3), pack_msf(0, 5, 0));
    EXPECT_EQ(cd_->status(id_, Item::Length, 2), pack_msf(0, 3, 0));
    EXPECT_EQ(cd_->status(id_, Item::Length), pack_msf(0, 6, 0));
}

TEST(CdioRoots, AMissingImageIsNoDrive) {
    auto cd = open_system_cd_audio({"/nonexistent/disc.cue"}, "null");
    EXPECT_FALSE(cd->open("/nonexistent/disc.cue"));
}

}  // namespace
