// Cue sheets read by what they say: the disc laid out from the data that is really there,
// and every sheet that names times outside it, or no CD times at all, refused with its reason.
#include "shared/cd_audio/cue_sheet.h"

#include <gtest/gtest.h>

using namespace cd_audio;

namespace {

// One table row: a sheet's text, the sector count of each of its FILEs in the order the sheet
// names them, and either the disc expected from it or a piece of the text it must be refused with.
struct Case {
    const char* name;
    const char* sheet;
    // Sector counts of the files' data, one per FILE; the layout reads positions and the disc's
    // length from these, not from the sheet.
    std::vector<std::int64_t> file_sectors;
    std::vector<std::int32_t> starts;  // expected track starts on the disc; empty: refused
    // Only compared when the sheet is accepted; refused rows leave it 0.
    std::int32_t leadout;              // expected end of the disc
    // Looked for as a substring of the refusal, so a row names only the part that matters; unused
    // when starts is non-empty.
    const char* reason;                // a part of the refusal's text
};

// Accepted sheets first, refused ones after. Times are minutes:seconds:frames at 75 frames a
// second: 00:03:00 is 3 × 75 = 225 and 00:05:10 is 5 × 75 + 10 = 385, the starts in the first row,
// while its leadout 600 is the file's own sector count. In the one-file-per-track row, track 2's
// INDEX 01 sits at 00:00:00 in the second file, which starts after the first file's 200 sectors,
// so it is at 200 and the disc ends at 200 + 150 = 350. An index at 00:04:00 = 300 in a 300-sector
// file is refused, so a time must lie below its file's count.
const Case kCases[] = {
    {"one file, three tracks",
     "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    INDEX 00 00:02:00\n    INDEX 01 00:03:00\n"
     "  TRACK 03 AUDIO\n    INDEX 01 00:05:10\n",
     {600},
     {0, 225, 385},
     600,
     ""},
    // The length comes from the data: 4 s of data make a 4 s disc whatever the sheet says.
    {"last track runs to the end of the data",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 "
     "00:03:00\n",
     {300},
     {0, 225},
     300,
     ""},
    {"one file per track, the gap at the end of the file before",
     "FILE \"01.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
     "  INDEX 00 00:02:00\nFILE \"02.wav\" WAVE\n  INDEX 01 00:00:00\n",
     {200, 150},
     {0, 200},
     350,
     ""},
    {"CR LF lines, a byte order mark, lower case, remarks and titles",
     "\xEF\xBB\xBFREM GENRE Test\r\nTITLE \"A disc\"\r\nfile \"my disc.bin\" binary\r\n"
     "  track 01 audio\r\n    PERFORMER \"x\"\r\n    index 01 00:00:00\r\n",
     {75},
     {0},
     75,
     ""},
    {"a track that does not start at the file's start",
     "FILE \"a.bin\" MOTOROLA\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:00:32\n",
     {75},
     {32},
     75,
     ""},

    {"index minutes beyond any CD",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
     "INDEX 01 4294967295:00:00\n",
     {300},
     {},
     0,
     "line 5: time 4294967295:00:00 is no CD time"},
    {"index past the end of the data",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
     "INDEX 01 50:00:00\n",
     {300},
     {},
     0,
     "past the end of a.bin (300 sectors)"},
    {"index just at the end of the data",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:04:00\n",
     {300},
     {},
     0,
     "past the end of a.bin"},
    {"pregap index past the end of its file",
     "FILE \"01.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
     "INDEX 00 00:09:00\nFILE \"02.bin\" BINARY\nINDEX 01 00:00:00\n",
     {300, 300},
     {},
     0,
     "past the end of 01.bin"},
    {"60 seconds",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n",
     {9000},
     {},
     0,
     "time 00:60:00"},
    {"75 frames",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n",
     {9000},
     {},
     0,
     "time 00:00:75"},
    {"negative time",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 -1:00:00\n",
     {9000},
     {},
     0,
     "is no CD time"},
    {"no time",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01\n",
     {9000},
     {},
     0,
     "INDEX needs a number and a time"},
    {"tracks going back",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:02:00\nTRACK 02 AUDIO\n"
     "INDEX 01 00:01:00\n",
     {9000},
     {},
     0,
     "line 5: index time before the one above it"},
    {"two tracks at one place",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:02:00\nTRACK 02 AUDIO\n"
     "INDEX 01 00:02:00\n",
     {9000},
     {},
     0,
     "track starts where the one before starts"},
    {"track without INDEX 01",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\nTRACK 02 AUDIO\n"
     "INDEX 01 00:02:00\n",
     {9000},
     {},
     0,
     "track 1 has no INDEX 01"},
    {"track numbers skipped",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n"
     "INDEX 01 00:02:00\n",
     {9000},
     {},
     0,
     "track 3 does not follow track 1"},
    {"track number 4294967297",
     "FILE \"a.bin\" BINARY\nTRACK 4294967297 AUDIO\n",
     {9000},
     {},
     0,
     "is no 1..99"},
    {"TRACK before FILE",
     "TRACK 01 AUDIO\nINDEX 01 00:00:00\n",
     {},
     {},
     0,
     "line 1: TRACK before any FILE"},
    {"INDEX before TRACK",
     "FILE \"a.bin\" BINARY\nINDEX 01 00:00:00\n",
     {9000},
     {},
     0,
     "INDEX outside a TRACK"},
    {"no tracks", "FILE \"a.bin\" BINARY\n", {9000}, {}, 0, "no TRACK"},
    {"empty sheet", "", {}, {}, 0, "no FILE"},
    {"not a sheet",
     "\x7f"
     "ELF\x02\x01\x01 binary garbage\n",
     {},
     {},
     0,
     "no FILE"},
    {"mp3 file",
     "FILE \"a.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
     {9000},
     {},
     0,
     "file type MP3 cannot be played"},
    {"data sectors of 2048 bytes",
     "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n",
     {9000},
     {},
     0,
     "track mode MODE1/2048"},
    {"empty file",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
     {0},
     {},
     0,
     "no audio in a.bin"},
    {"longer than a CD",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
     {100LL * 60 * 75 + 1},
     {},
     0,
     "longer than a CD"},
    {"four gigabytes of sectors",
     "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
     {4294967296LL},
     {},
     0,
     "longer than a CD"},
};

TEST(CueSheet, DiscsComeFromTheDataAndTimesOutsideItAreRefused) {
    // Every row runs in one test; SCOPED_TRACE names the row in any failure.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Parsing sees only the text; the file sizes come in at the layout step, so a refusal can
        // come from either stage and both feed the same string.
        auto parsed = parse_cue_sheet(c.sheet);
        std::string refusal;
        if (auto* e = std::get_if<CueError>(&parsed)) {
            refusal = e->text();
        } else {
            auto disc = lay_out_cue_disc(std::get<CueSheet>(parsed), c.file_sectors);
            if (auto* e = std::get_if<CueError>(&disc)) {
                refusal = e->text();
            } else {
                // Reached only for a sheet that both parses and lays out; a row expecting refusal
                // that gets here fails on the empty starts.
                const CueDisc& d = std::get<CueDisc>(disc);
                EXPECT_EQ(d.toc.track_starts, c.starts);
                EXPECT_EQ(d.toc.leadout, c.leadout);
            }
        }
        // An accepted row must have produced no refusal at all; a refused row must carry its
        // reason somewhere in the text.
        if (c.starts.empty())
            EXPECT_NE(refusal.find(c.reason), std::string::npos) << "refusal: " << refusal;
        else
            EXPECT_EQ(refusal, "");
    }
}

// The files of one sheet keep their order, quoted names keep their spaces, unquoted names are
// taken as they stand, and each type word maps to its own CueFileType.
TEST(CueSheet, FilesKeepTheirNamesAndTypes) {
    auto parsed = parse_cue_sheet(
        "FILE \"my disc.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
        "FILE side2.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n"
        "FILE \"be.raw\" MOTOROLA\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(std::holds_alternative<CueSheet>(parsed));
    const CueSheet& sheet = std::get<CueSheet>(parsed);
    ASSERT_EQ(sheet.files.size(), 3u);
    EXPECT_EQ(sheet.files[0].name, "my disc.bin");
    EXPECT_EQ(sheet.files[0].type, CueFileType::Binary);
    EXPECT_EQ(sheet.files[1].name, "side2.wav");
    EXPECT_EQ(sheet.files[1].type, CueFileType::Wave);
    EXPECT_EQ(sheet.files[2].type, CueFileType::Motorola);
    // Each file starts where the ones before it end: 0, then 100, then 100 + 50 = 150; each
    // track's INDEX 01 at 00:00:00 of its file puts the track at that file's start, and the disc
    // ends at 150 + 25 = 175.
    auto disc = lay_out_cue_disc(sheet, {100, 50, 25});
    ASSERT_TRUE(std::holds_alternative<CueDisc>(disc));
    EXPECT_EQ(std::get<CueDisc>(disc).file_starts, (std::vector<std::int32_t>{0, 100, 150}));
    EXPECT_EQ(std::get<CueDisc>(disc).toc.track_starts, (std::vector<std::int32_t>{0, 100, 150}));
    EXPECT_EQ(std::get<CueDisc>(disc).toc.leadout, 175);
}

}  // namespace
