// The real CD-audio layer on a disc image the test writes, played through the ALSA null
// device: table of contents, lengths, the position advancing in real time, pause and
// resume positions, stop, the image's tray.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "shared/cd_audio/cd_audio.h"
#include "tests/platform/cd_audio/disc_image.h"
#include "tests/support/scratch_folder.h"

using namespace platform::cd;
using namespace std::chrono_literals;

namespace {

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
    ASSERT_TRUE(cd_->play(id_, pack_tmsf(3, 0, 0, 0), std::nullopt));
    EXPECT_EQ(mode(), Mode::Playing);
    EXPECT_EQ(tmsf_track(status(Item::Position)), 3);
    std::this_thread::sleep_for(1200ms);
    const auto p = status(Item::Position);
    EXPECT_EQ(tmsf_track(p), 3);
    // The null device takes data at once: the position still follows the clock.
    const int frames = tmsf_seconds(p) * 75 + tmsf_frames(p);
    EXPECT_GE(frames, 75) << "position did not advance";
    EXPECT_LE(frames, 150) << "position ran ahead of real time";
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(mode(), Mode::Stopped) << "a 2-second track should have ended";
}

TEST_F(CdioLayer, PlayToAPositionStopsThere) {
    ASSERT_TRUE(cd_->play(id_, pack_tmsf(1, 0, 2, 0), pack_tmsf(2, 0, 0, 0)));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(mode(), Mode::Playing);
    std::this_thread::sleep_for(900ms);
    EXPECT_EQ(mode(), Mode::Stopped);
    EXPECT_EQ(tmsf_track(status(Item::Position)), 2) << "ended at the start of track 2";
}

TEST_F(CdioLayer, PauseKeepsThePositionAndPlayFromItResumes) {
    ASSERT_TRUE(cd_->play(id_, pack_tmsf(2, 0, 1, 0), std::nullopt));
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(cd_->pause(id_));
    EXPECT_EQ(mode(), Mode::Paused);
    const auto paused_at = status(Item::Position);
    EXPECT_EQ(tmsf_track(paused_at), 2);
    EXPECT_EQ(tmsf_seconds(paused_at), 2);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(status(Item::Position), paused_at) << "the position moved while paused";

    ASSERT_TRUE(cd_->play(id_, paused_at, pack_tmsf(3, 0, 0, 0)));
    EXPECT_EQ(mode(), Mode::Playing);
    std::this_thread::sleep_for(600ms);
    const auto p = status(Item::Position);
    EXPECT_EQ(tmsf_track(p), 2);
    EXPECT_GT(tmsf_seconds(p) * 75 + tmsf_frames(p),
              tmsf_seconds(paused_at) * 75 + tmsf_frames(paused_at));
}

TEST_F(CdioLayer, StopEndsThePlay) {
    ASSERT_TRUE(cd_->play(id_, pack_tmsf(1, 0, 0, 0), std::nullopt));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(cd_->stop(id_));
    EXPECT_EQ(mode(), Mode::Stopped);
    const auto p = status(Item::Position);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(status(Item::Position), p);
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

// The audio that reaches the device is the image's audio of the played range: the output
// goes through ALSA's tee plugin into a file beside the null device.
TEST(CdioAudio, PlaysTheImagesSamplesOfTheRange) {
    const test_support::ScratchFolder scratch("discotrel-tee");
    const auto& folder = scratch.path();
    const std::string image = discotrel_test::write_cue_bin_image(folder, {1, 1, 1});
    const auto heard = folder / "heard.raw";
    {
        auto cd = open_system_cd_audio({image}, "tee:null,'" + heard.string() + "',raw");
        const auto id = cd->open(image);
        ASSERT_TRUE(id);
        ASSERT_TRUE(cd->set_time_format(*id, TimeFormat::Tmsf));
        ASSERT_TRUE(cd->play(*id, pack_tmsf(2, 0, 0, 0), pack_tmsf(3, 0, 0, 0)));
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (static_cast<Mode>(cd->status(*id, Item::Mode).value_or(0)) == Mode::Playing &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
    }
    std::ifstream bin(folder / "disc.bin", std::ios::binary), out(heard, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(bin)), {});
    const std::string got((std::istreambuf_iterator<char>(out)), {});
    const size_t second = 44100 * 4;
    ASSERT_EQ(got.size(), second) << "one second of track 2 should have been played";
    EXPECT_TRUE(got == all.substr(second, second)) << "the samples differ from the image";
}

TEST(CdioRoots, AMissingImageIsNoDrive) {
    auto cd = open_system_cd_audio({"/nonexistent/disc.cue"}, "null");
    EXPECT_FALSE(cd->open("/nonexistent/disc.cue"));
}

TEST(CdioRoots, ImagesComeFromArgumentsAndTheList) {
    EXPECT_EQ(disc_image_arguments({"test", "a.cue", "b.bin", "c.toc"}, "d.cue::e.toc"),
              (std::vector<std::string>{"a.cue", "c.toc", "d.cue", "e.toc"}));
    EXPECT_TRUE(disc_image_arguments({}, nullptr).empty());
}

}  // namespace
