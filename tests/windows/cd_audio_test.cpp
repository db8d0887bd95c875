// The CD-audio layer on Windows: a two-track cue image, a drive of its own, plays by the clock,
// pauses where its audio was, resumes from there and steps to the other track; a .toc image
// read by the portable reader plays as well, and so does an image in a folder whose name has
// letters outside the ANSI code page; with no drive and no image the layer offers no root.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/cd_audio/system_cd_audio.h"
#include "tests/platform/cd_audio/disc_image.h"
#include "tests/windows/wide_scratch_folder.h"

using namespace cd_audio;
using namespace std::chrono_literals;

namespace {

constexpr auto kPlayLimit = 5s;

bool wait_for(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + kPlayLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class WindowsCdAudio : public ::testing::Test {
  protected:
    void open_image(const std::string& image) {
        cd_ = platform::cd::open_system_cd_audio({image}, "null");
        const auto roots = cd_->drive_roots();
        ASSERT_FALSE(roots.empty());
        ASSERT_EQ(roots.back(), image);
        const auto id = cd_->open(image);
        ASSERT_TRUE(id);
        id_ = *id;
        ASSERT_TRUE(cd_->set_time_format(id_, TimeFormat::Tmsf));
    }
    std::uint32_t status(Item item) { return cd_->status(id_, item).value_or(0); }
    Mode mode() { return static_cast<Mode>(status(Item::Mode)); }

    windows_test::WideScratchFolder folder_{L"cd-audio"};
    std::unique_ptr<CdAudio> cd_;
    DeviceId id_ = 0;
};

TEST_F(WindowsCdAudio, ATwoTrackCueImagePlaysPausesResumesAndStepsTracks) {
    open_image(discotrel_test::write_cue_bin_image(folder_.path(), {3, 3}));
    EXPECT_EQ(status(Item::NumberOfTracks), 2u);
    ASSERT_TRUE(cd_->play(id_, pack_tmsf(1, 0, 0, 0), std::nullopt));
    EXPECT_EQ(mode(), Mode::Playing);
    ASSERT_TRUE(wait_for([&] { return tmsf_seconds(status(Item::Position)) >= 1; }));

    const auto paused_at = status(Item::Position);
    ASSERT_TRUE(cd_->pause(id_));
    EXPECT_EQ(mode(), Mode::Paused);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(status(Item::Position), paused_at) << "the position moved while paused";

    ASSERT_TRUE(cd_->play(id_, paused_at, pack_tmsf(2, 0, 0, 0)));
    EXPECT_EQ(mode(), Mode::Playing);
    EXPECT_TRUE(wait_for([&] { return status(Item::Position) != paused_at; }))
        << "the play did not resume";
    EXPECT_EQ(tmsf_track(status(Item::Position)), 1);

    ASSERT_TRUE(cd_->play(id_, pack_tmsf(2, 0, 0, 0), std::nullopt));
    EXPECT_EQ(tmsf_track(status(Item::Position)), 2);
    ASSERT_TRUE(wait_for([&] { return tmsf_seconds(status(Item::Position)) >= 1; }));
    ASSERT_TRUE(cd_->stop(id_));
    EXPECT_EQ(mode(), Mode::Stopped);
}

TEST_F(WindowsCdAudio, ATocImagePlaysThroughThePortableReader) {
    const std::string cue = discotrel_test::write_cue_bin_image(folder_.path(), {2, 2});
    const std::string toc = (folder_.path() / "disc.toc").string();
    std::ofstream(toc) << "CD_DA\nTRACK AUDIO\nFILE \"disc.bin\" SWAP 0 00:02:00\n"
                          "TRACK AUDIO\nFILE \"disc.bin\" SWAP 00:02:00\n";
    open_image(toc);
    EXPECT_EQ(status(Item::NumberOfTracks), 2u);
    ASSERT_TRUE(cd_->play(id_, pack_tmsf(2, 0, 0, 0), std::nullopt));
    EXPECT_TRUE(wait_for([&] { return mode() == Mode::Stopped; })) << "a 2-second track ends";
}

TEST_F(WindowsCdAudio, AnImageInAFolderOfAnyLettersPlays) {
    // "ř" and "ő" lie outside Windows-1252: a path read in the ANSI code page loses them.
    windows_test::WideScratchFolder any_letters(L"Ji\u0159\u00ed Dvo\u0159\u00e1k \u0151");
    open_image(discotrel_test::write_cue_bin_image(any_letters.path(), {2}));
    EXPECT_EQ(status(Item::NumberOfTracks), 1u);
    ASSERT_TRUE(cd_->play(id_, pack_tmsf(1, 0, 0, 0), std::nullopt));
    EXPECT_TRUE(wait_for([&] { return tmsf_seconds(status(Item::Position)) >= 1; }))
        << "the track's file was not read";
}

TEST(WindowsCdAudioWithoutImages, OffersNoRootWithoutADriveOrAnImage) {
    auto cd = platform::cd::open_system_cd_audio({}, "null");
    for (const std::string& root : cd->drive_roots())
        EXPECT_EQ(root.size(), 3u) << "only drive roots: " << root;
    EXPECT_FALSE(cd->open("C:\\no-such-disc.cue"));
}

}  // namespace
