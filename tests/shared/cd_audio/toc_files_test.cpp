// The data files a cdrdao .toc names, as the player finds them before libcdio opens the .toc.
#include "shared/cd_audio/toc_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each case pairs a .toc text with the names expected in the order they appear. A keyword counts
// only as a whole word outside // comments and quoted strings, and the escaped quote inside
// CD_TEXT keeps that string open past its FILE. A name whose quote never closes gives no entry.
TEST(TocDataFiles, AreTheQuotedNamesAfterFileAudiofileAndDatafile) {
    struct Case {
        const char* name;
        std::string toc;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases = {
        {"one track", "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0 00:02:00\n", {"a.bin"}},
        {"every keyword, blanks in a name",
         "CD_DA\nTRACK AUDIO\nAUDIOFILE \"my disc.wav\" 0\nTRACK MODE1\nDATAFILE \"/x/d.bin\"\n"
         "TRACK AUDIO\n\tFILE\t\"c.bin\" 0\n",
         {"my disc.wav", "/x/d.bin", "c.bin"}},
        {"comments and strings hold no keyword",
         "// FILE \"not.bin\" 0\nCD_TEXT { TITLE \"\\\" FILE \" }\nFILE \"real.bin\" 0\n",
         {"real.bin"}},
        {"a keyword inside a longer word", "PROFILE \"p.bin\"\nFILE_X \"q.bin\"\n", {}},
        {"a name left open", "FILE \"open.bin", {}},
        {"no file at all", "CD_DA\n", {}},
    };
    // The vectors are compared whole, so both order and count matter, and the case name marks
    // which text failed.
    for (const Case& c : cases) EXPECT_EQ(cd_audio::toc_data_files(c.toc), c.files) << c.name;
}

}  // namespace
