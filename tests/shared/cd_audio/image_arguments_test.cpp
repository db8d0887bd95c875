// The disc images a command line and a colon-separated list name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/cd_audio/cd_audio.h"

namespace {

TEST(DiscImageArguments, ComeFromArgumentsAndTheList) {
    EXPECT_EQ(cd_audio::disc_image_arguments({"test", "a.cue", "b.bin", "c.toc"}, "d.cue::e.toc"),
              (std::vector<std::string>{"a.cue", "c.toc", "d.cue", "e.toc"}));
    EXPECT_TRUE(cd_audio::disc_image_arguments({}, nullptr).empty());
}

}  // namespace
