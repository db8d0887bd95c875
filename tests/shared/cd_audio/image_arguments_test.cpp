// The disc images a command line and a colon-separated list name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/cd_audio/cd_audio.h"

namespace {

// Every argument names an image, whatever its name ends in, so that one the player cannot read
// is reported rather than passed over; only a first "test" is the test window's.
TEST(DiscImageArguments, ComeFromArgumentsAndTheList) {
    EXPECT_EQ(
        cd_audio::disc_image_arguments({"test", "a.cue", "b.bin", "c.toc", "test"}, "d.cue::e.toc"),
        (std::vector<std::string>{"a.cue", "b.bin", "c.toc", "test", "d.cue", "e.toc"}));
    EXPECT_EQ(cd_audio::disc_image_arguments({"a.CUE"}, ":"), (std::vector<std::string>{"a.CUE"}));
    EXPECT_TRUE(cd_audio::disc_image_arguments({}, nullptr).empty());
}

}  // namespace
