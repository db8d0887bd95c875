// The CD-audio layer's requests over the scripted fake drive: device ids, time formats,
// positions in TMSF and MSF, play ranges, pause, the tray, failures.
#include <gtest/gtest.h>

#include "shared/cd_audio/fake_drive.h"

using namespace cd_audio;

namespace {

// Drive 0 holds a three-track disc and drive 1 is not a CD. SetUp opens /cd, so every test starts
// with one open id in id_.
class FakeLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        // At 75 sectors a second, the tracks start at sectors 0, 4500 and 13875, and the disc ends
        // at 16125.
        fake_.drives[0]->insert_disc({60, 125, 30});  // starts 0, 60 s, 185 s; 215 s in all
        fake_.drives[1]->is_cd = false;
        auto id = cd().open("/cd");
        ASSERT_TRUE(id);
        id_ = *id;
    }
    CdAudio& cd() { return *fake_.layer; }
    // An empty result means the device gave no answer, as a closed id or a drive that is not ready
    // does.
    std::optional<std::uint32_t> status(Item item, int track = 0) {
        return cd().status(id_, item, track);
    }
    // With no answer, the value 0 is cast to Mode.
    Mode mode() { return static_cast<Mode>(status(Item::Mode).value_or(0)); }

    // The roots are kept in the order given: drives[0] is /cd and drives[1] is /hd.
    FakeCdAudio fake_{{"/cd", "/hd"}};
    DeviceId id_ = 0;
};

// Opening the same root twice gives two distinct ids. close_all ends every id, including the one
// SetUp opened.
TEST_F(FakeLayer, OpenGivesNewIdsAndRefusesRootsThatAreNoCdDrives) {
    EXPECT_EQ(cd().drive_roots(), (std::vector<std::string>{"/cd", "/hd"}));
    EXPECT_FALSE(cd().open("/hd"));
    EXPECT_FALSE(cd().open("/elsewhere"));
    const auto second = cd().open("/cd");
    ASSERT_TRUE(second);
    EXPECT_NE(*second, id_);
    cd().close_all();
    EXPECT_FALSE(status(Item::NumberOfTracks)) << "closed devices answer nothing";
    EXPECT_FALSE(cd().play(id_, pack_tmsf(1, 0, 0, 0), std::nullopt));
}

// Positions of tracks 2 and 3 are their starts at 60 s and 185 s, which is 3:05:00 in MSF. Length
// with track 0 is the whole 215 s (3:35:00), and track 2's is 125 s (2:05:00). Length answers in
// MSF even in TMSF.
TEST_F(FakeLayer, StatusItemsInBothTimeFormats) {
    struct Case {
        TimeFormat format;
        Item item;
        int track;
        std::uint32_t want;
    };
    const std::vector<Case> cases = {
        {TimeFormat::Tmsf, Item::NumberOfTracks, 0, 3},
        {TimeFormat::Tmsf, Item::Position, 0, pack_tmsf(1, 0, 0, 0)},
        {TimeFormat::Tmsf, Item::Position, 3, pack_tmsf(3, 0, 0, 0)},
        {TimeFormat::Msf, Item::Position, 2, pack_msf(1, 0, 0)},
        {TimeFormat::Msf, Item::Position, 3, pack_msf(3, 5, 0)},
        {TimeFormat::Msf, Item::Length, 0, pack_msf(3, 35, 0)},
        {TimeFormat::Tmsf, Item::Length, 0, pack_msf(3, 35, 0)},
        {TimeFormat::Msf, Item::Length, 2, pack_msf(2, 5, 0)},
        {TimeFormat::Tmsf, Item::Mode, 0, std::uint32_t(Mode::Stopped)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(cd().set_time_format(id_, c.format));
        EXPECT_EQ(status(c.item, c.track), c.want)
            << "item " << int(c.item) << " track " << c.track;
    }
    // The disc has only three tracks.
    EXPECT_FALSE(status(Item::Position, 4));
    // 999 was never handed out by open.
    EXPECT_FALSE(cd().status(999, Item::Mode));
}

TEST_F(FakeLayer, PlayRangesPositionsAndTheirEnd) {
    ASSERT_TRUE(cd().set_time_format(id_, TimeFormat::Tmsf));
    EXPECT_FALSE(cd().play(id_, pack_tmsf(0, 0, 0, 0), std::nullopt)) << "no track 0";
    EXPECT_FALSE(cd().play(id_, pack_tmsf(4, 0, 0, 0), std::nullopt)) << "no track 4";
    // The range 1:00:50 to 2:00:10 is 50 s to 70 s of the disc, or sectors 3750 to 5250.
    ASSERT_TRUE(cd().play(id_, pack_tmsf(1, 0, 50, 0), pack_tmsf(2, 0, 10, 0)));
    EXPECT_EQ(fake_.drives[0]->plays().back().from, 50 * 75);
    EXPECT_EQ(fake_.drives[0]->plays().back().to, 70 * 75);
    // 50 s plus 12.5 s is 62.5 s, which is 2.5 s into track 2: 2 seconds and 37.5 frames, shown as
    // 37.
    fake_.clock.advance_ms(12'500);  // into track 2
    EXPECT_EQ(mode(), Mode::Playing);
    EXPECT_EQ(status(Item::Position), pack_tmsf(2, 0, 2, 37));
    ASSERT_TRUE(cd().set_time_format(id_, TimeFormat::Msf));
    EXPECT_EQ(status(Item::Position), pack_msf(1, 2, 37));
    // The play's 20 seconds are over after 22.5 s, so it has stopped where its range ended, at 70
    // s.
    fake_.clock.advance_ms(10'000);
    EXPECT_EQ(mode(), Mode::Stopped);
    EXPECT_EQ(status(Item::Position), pack_msf(1, 10, 0)) << "where the play ended";
}

// The position stays at 4 s into track 3 while the clock runs on paused.
TEST_F(FakeLayer, PauseHoldsThePositionAndStopEndsThePause) {
    ASSERT_TRUE(cd().set_time_format(id_, TimeFormat::Tmsf));
    ASSERT_TRUE(cd().play(id_, pack_tmsf(3, 0, 0, 0), std::nullopt));
    fake_.clock.advance_ms(4'000);
    ASSERT_TRUE(cd().pause(id_));
    EXPECT_EQ(mode(), Mode::Paused);
    fake_.clock.advance_ms(4'000);
    EXPECT_EQ(status(Item::Position), pack_tmsf(3, 0, 4, 0));
    ASSERT_TRUE(cd().stop(id_));
    EXPECT_EQ(mode(), Mode::Stopped);
}

TEST_F(FakeLayer, TheTrayAndADriveThatIsNotReady) {
    ASSERT_TRUE(cd().set_door(id_, true));
    EXPECT_EQ(mode(), Mode::Open);
    EXPECT_FALSE(status(Item::NumberOfTracks));
    // With loading(2), the two queries after the door closes find the drive not ready, and the
    // third finds the disc.
    fake_.drives[0]->loading(2);
    ASSERT_TRUE(cd().set_door(id_, false));
    EXPECT_EQ(mode(), Mode::NotReady);
    EXPECT_FALSE(status(Item::NumberOfTracks));
    EXPECT_EQ(status(Item::NumberOfTracks), 3u) << "loaded by now";
    // Taking the disc out with the door shut reads as not ready, not as open.
    fake_.drives[0]->remove_disc();
    EXPECT_EQ(mode(), Mode::NotReady);
}

// A table of contents that contradicts itself reads as a drive that is not ready, never as
// times the player would show.
TEST_F(FakeLayer, ATableOfContentsThatContradictsItselfIsNoDisc) {
    struct Case {
        const char* name;
        Toc toc;
        bool usable;
    };
    // A Toc is the track starts followed by the leadout, in sectors. 99:59:74 is sector 449999, so
    // a leadout of 100 × 4500 + 1 lies past it.
    const Case cases[] = {
        {"sound", {{0, 300}, 600}, true},
        {"a first track after the start", {{32, 300}, 600}, true},
        {"no tracks", {{}, 600}, false},
        {"a track before the one before it", {{0, 300, 200}, 600}, false},
        {"two tracks at one place", {{0, 300, 300}, 600}, false},
        {"a track at the end of the disc", {{0, 600}, 600}, false},
        {"a track past the end of the disc", {{0, 4500 * 60}, 300}, false},
        {"a negative start", {{-75, 300}, 600}, false},
        {"a disc past 99:59:74", {{0}, 100 * 4500 + 1}, false},
    };
    ASSERT_TRUE(cd().set_time_format(id_, TimeFormat::Tmsf));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts a fresh table on the drive, so the cases do not build on each other.
        fake_.drives[0]->insert_toc(c.toc);
        EXPECT_EQ(mode(), c.usable ? Mode::Stopped : Mode::NotReady);
        EXPECT_EQ(status(Item::NumberOfTracks).has_value(), c.usable);
        EXPECT_EQ(cd().play(id_, pack_tmsf(1, 0, 0, 0), std::nullopt), c.usable);
        // Stopping ends a play that worked before the next case's table goes in.
        cd().stop(id_);
    }
}

}  // namespace
