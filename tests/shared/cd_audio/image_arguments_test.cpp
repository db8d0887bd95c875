// The disc images a command line and a list of paths name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/cd_audio/cd_audio.h"

namespace {

// Every argument names an image, whatever its name ends in, so that one the player cannot read
// is reported rather than passed over; only a first "test" is the test window's.
TEST(DiscImageArguments, ComeFromArgumentsAndTheList) {
    EXPECT_EQ(cd_audio::disc_image_arguments({"test", "a.cue", "b.bin", "c.toc", "test"},
                                             "d.cue::e.toc", ':'),
              (std::vector<std::string>{"a.cue", "b.bin", "c.toc", "test", "d.cue", "e.toc"}));
    EXPECT_EQ(cd_audio::disc_image_arguments({"a.CUE"}, ":", ':'),
              (std::vector<std::string>{"a.CUE"}));
    EXPECT_TRUE(cd_audio::disc_image_arguments({}, nullptr, ':').empty());
}

// The list is parted only at the separator given: with ';' a drive letter's colon stays inside
// its path.
TEST(DiscImageArguments, TheListIsPartedAtTheSeparatorOnly) {
    struct Case {
        const char* list;
        char separator;
        std::vector<std::string> images;
    };
    const Case cases[] = {
        {R"(C:\cds\a.cue;D:\b.toc)", ';', {R"(C:\cds\a.cue)", R"(D:\b.toc)"}},
        {R"(;C:\a.cue;;)", ';', {R"(C:\a.cue)"}},
        {"/cds/a.cue:/b.toc", ';', {"/cds/a.cue:/b.toc"}},
        {"/cds/a;1.cue:/b.toc", ':', {"/cds/a;1.cue", "/b.toc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cd_audio::disc_image_arguments({}, c.list, c.separator), c.images) << c.list;
}

}  // namespace
