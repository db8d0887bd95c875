// Saving and checking the board's picture: the comparison on small fixtures, and vantrel-send
// with --png, --expect and "!png" on the X server, driving the built Pelmora.dll.
#include "tools/board_snapshot.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/picture_codecs/png_file.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/started_child.h"
#include "tools/x_session/x_session.h"

namespace {

using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The background colour of the 513 × 257 board picture with the light off; each blank fixture
// starts filled with it, so any pixel left at another colour counts as a difference.
constexpr std::uint32_t kBackground = 0x8CA66A;  // RGB(140, 166, 106): light off
// The colour light() paints into a dot's 3 × 3 square; any value other than kBackground would
// serve, since the comparison only asks whether the pixels are equal.
constexpr std::uint32_t kDot = 0x1F2B17;         // RGB(31, 43, 23)

// Layout of the 128 × 64 dot board: cells 4 pixels wide and high, so 4 × 128 + 1 = 513 and 4 × 64
// + 1 = 257 pixels, the extra row and column being the closing grid line.
const vantrel::BoardLayout& lcd() {
    return *vantrel::board_layout("13516878");
}

// Pixels are stored row by row, so pixel (px, py) is at index py × 513 + px; every fixture here
// indexes it that way.
std::vector<std::uint32_t> blank_board() {
    return std::vector<std::uint32_t>(513 * 257, kBackground);
}

// Paints the inside of cell (x, y), pixels 4x+1..4x+3 by 4y+1..4y+3, and leaves the grid lines
// alone; for example dot (5, 6) covers x 21..23, y 25..27.
void light(std::vector<std::uint32_t>& board, int x, int y) {
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) board[static_cast<size_t>(4 * y + j) * 513 + 4 * x + i] = kDot;
}

// Each kind of difference should be found: a dot lit only in actual, a dot lit only in expected,
// and a single changed pixel inside a dot. The shared dot (0, 0) must not be reported.
TEST(BoardCompareTest, NamesTheDifferingDotsInBoardCoordinates) {
    auto expected = blank_board(), actual = blank_board();
    light(expected, 0, 0);
    light(actual, 0, 0);
    light(actual, 127, 63);
    light(expected, 5, 6);
    // Pixel (283, 82) lies in cell 283 / 4 = 70, 82 / 4 = 20, so one wrong pixel is enough to
    // report dot (70, 20).
    actual[static_cast<size_t>(4 * 20 + 2) * 513 + 4 * 70 + 3] = 0x000000;  // one pixel of a dot
    const auto diff = vantrel::compare_boards(lcd(), expected, actual);
    const std::vector<vantrel::Dot> dots = {{5, 6}, {70, 20}, {127, 63}};
    EXPECT_EQ(diff.dots, dots);
    EXPECT_EQ(vantrel::dot_name(lcd(), {70, 20}), "x 70, y 20");
    ASSERT_EQ(diff.picture.size(), expected.size());
    // The difference picture paints differing dots red: pixel (509, 253) lies inside dot (127,
    // 63).
    EXPECT_EQ(diff.picture[static_cast<size_t>(4 * 63 + 1) * 513 + 4 * 127 + 1], 0xFF0000u);
    // Pixel 0 lies in dot (0, 0), which matches, so it keeps a colour other than the marking red.
    EXPECT_NE(diff.picture[0], 0xFF0000u);
    // Comparing a board with itself yields no dots.
    EXPECT_TRUE(vantrel::compare_boards(lcd(), expected, expected).dots.empty());
}

TEST(BoardCompareTest, GridPixelsCountForTheirDotAndLedsByNumber) {
    auto expected = blank_board(), actual = blank_board();
    // Pixel (0, 0) is a grid line, yet it is charged to the dot whose cell starts there.
    actual[0] = 0;                                     // the corner: dot 0, 0
    // Pixel (512, 256) would be cell 128, 64, one past the board; it is charged to the last dot
    // (127, 63) instead.
    actual[static_cast<size_t>(256) * 513 + 512] = 0;  // the opposite corner
    const std::vector<vantrel::Dot> dots = {{0, 0}, {127, 63}};
    EXPECT_EQ(vantrel::compare_boards(lcd(), expected, actual).dots, dots);

    const vantrel::BoardLayout& led = *vantrel::board_layout("25B7EFD8");
    // An LED board picture is 160 × 80 pixels, all black when off; these two differ in one pixel
    // only.
    std::vector<std::uint32_t> off(160 * 80, 0), on = off;
    // Pixel (65, 40): with LEDs 20 pixels wide, 65 / 20 = 3, hence "LED 3".
    on[static_cast<size_t>(40) * 160 + 65] = 0xFF0000;
    const auto diff = vantrel::compare_boards(led, off, on);
    ASSERT_EQ(diff.dots.size(), 1u);
    EXPECT_EQ(vantrel::dot_name(led, diff.dots[0]), "LED 3");
    // An unknown layout id yields a null pointer, not a default layout.
    EXPECT_EQ(vantrel::board_layout("00000000"), nullptr);
}

TEST(BoardCompareTest, TheDifferencePictureLiesBesideTheExpectedOne) {
    // ".diff" goes in front of a final ".png"; a name with no extension, a dot only in a folder
    // name, or a name that starts with its only dot all just gain ".diff.png".
    EXPECT_EQ(vantrel::difference_picture_path("ci/board.png"), "ci/board.diff.png");
    EXPECT_EQ(vantrel::difference_picture_path("board"), "board.diff.png");
    EXPECT_EQ(vantrel::difference_picture_path("a.b/board"), "a.b/board.diff.png");
    EXPECT_EQ(vantrel::difference_picture_path(".hidden"), ".hidden.diff.png");
}

TEST(BoardCompareTest, ReportsEveryDotUpToTwentyThenTheirBoxAndTheFirstTwenty) {
    std::vector<vantrel::Dot> dots;
    // Twenty dots in a 5 × 4 block: x 10..14, y 3..6.
    for (int i = 0; i < 20; ++i) dots.push_back({10 + i % 5, 3 + i / 5});
    const std::string twenty = vantrel::difference_report(lcd(), dots, "b.png");
    EXPECT_EQ(twenty.substr(0, twenty.find('\n')), "20 dots differ from b.png:");
    // One header line plus one line per dot gives 21 newlines.
    EXPECT_EQ(std::count(twenty.begin(), twenty.end(), '\n'), 21);

    // The 21st dot moves the box to x 2..14, y 3..40 and switches to the summary header; the first
    // 20 lines stay as they were, followed by an "and N more" line.
    dots.push_back({2, 40});
    const std::string more = vantrel::difference_report(lcd(), dots, "b.png");
    EXPECT_EQ(more, "21 dots differ from b.png, within x 2..14, y 3..40; the first 20:\n" +
                        twenty.substr(twenty.find('\n') + 1) + "  and 1 more\n");
    // With a single dot the header is singular.
    EXPECT_EQ(vantrel::difference_report(lcd(), {{7, 8}}, "b.png"),
              "1 dot differs from b.png:\n  x 7, y 8\n");
}

TEST(PngFileTest, APictureReadsBackExactly) {
    ScratchFolder folder("png");
    std::vector<std::uint32_t> pixels(7 * 3);
    // The products run past 24 bits, so the top byte is also exercised.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint32_t>(i * 0x0B1D2F);
    const std::string path = folder.path() / "p.png";
    ASSERT_TRUE(platform::write_png(path, 7, 3, pixels.data()));
    const auto back = platform::read_png(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 7);
    EXPECT_EQ(back->height, 3);
    // Only the low 24 bits survive the round trip, so the expected pixels are masked before
    // comparing.
    for (auto& p : pixels) p &= 0xFFFFFF;
    EXPECT_EQ(back->pixels, pixels);

    write_file(folder.path() / "no.png", "GIF89a not a png at all");
    std::string why;
    // A failed read returns nothing and gives its reason through the optional out-parameter.
    EXPECT_FALSE(platform::read_png(folder.path() / "no.png", &why));
    EXPECT_EQ(why, "is no PNG file");
    EXPECT_FALSE(platform::read_png(folder.path() / "missing.png", &why));
    EXPECT_EQ(why, "cannot be opened");
}

class SnapshotTest : public ::testing::Test {
  protected:
    // vantrel-send with the options and script; its exit status, its output in output_.
    int send(const std::string& options, const std::string& script, const std::string& env = "") {
        // The script goes to a file and is fed on standard input; standard output and error both
        // go to output_, and the child runs in the scratch folder so relative picture names land
        // there.
        write_file(script_, script);
        // env is placed first in the shell command, so it can either set variables ("NAME=value")
        // or be a command prefix such as "env -u DISPLAY".
        const auto child = test_support::start_child(
            {"/bin/sh", "-c",
             env + " '" VANTREL_SEND_PATH "' " + options + " '" PELMORA_PATH "' < '" +
                 script_.string() + "' > '" + output_.string() + "' 2>&1"},
            folder_.path());
        if (!child) return -1;
        // A child that cannot be started, or that does not end within 60 s, reads as -1, which no
        // test expects.
        return child->wait_for_exit(60s).value_or(-1);
    }
    std::string output() { return read_file(output_); }

    ScratchFolder folder_{"snapshot"};
    const fs::path script_ = folder_.path() / "script";
    const fs::path output_ = folder_.path() / "output";
};

TEST_F(SnapshotTest, SavesTheBoardAtItsOwnSizeAndChecksIt) {
    // "!png early.png" sits between the two pixel calls, so that picture holds the first dot but
    // not the second.
    const std::string script =
        "EnablePelmoraLight\nSetMatrixPixel\t5\t6\t1\n!png early.png\n"
        "SetMatrixPixel\t127\t63\t1\n";
    ASSERT_EQ(send("--png board.png", script), 0) << output();
    const auto board = platform::read_png(folder_.path() / "board.png");
    ASSERT_TRUE(board);
    ASSERT_EQ(board->width, 513);
    ASSERT_EQ(board->height, 257);
    // Dots are sampled at 4x + 2, the middle of their 3 × 3 square.
    const std::uint32_t lit = 0x010D34, unlit = 0x426CFD;  // the light's colours
    auto at = [&](const picture::RgbPicture& p, int x, int y) {
        return p.pixels[static_cast<size_t>(y) * p.width + x];
    };
    EXPECT_EQ(at(*board, 4 * 5 + 2, 4 * 6 + 2), lit);
    EXPECT_EQ(at(*board, 4 * 127 + 2, 4 * 63 + 2), lit);
    EXPECT_EQ(at(*board, 4 * 6 + 2, 4 * 6 + 2), unlit);
    const auto early = platform::read_png(folder_.path() / "early.png");
    ASSERT_TRUE(early);
    EXPECT_EQ(at(*early, 4 * 5 + 2, 4 * 6 + 2), lit);
    EXPECT_EQ(at(*early, 4 * 127 + 2, 4 * 63 + 2), unlit) << "saved where the line stood";

    // A matching board gives exit status 0 and writes no difference picture.
    EXPECT_EQ(send("--fast --expect board.png", script), 0) << output();
    EXPECT_FALSE(fs::exists(folder_.path() / "board.diff.png"));

    // Compared with the saved board this script lacks dot (127, 63) and adds dot (70, 20), so two
    // dots differ and the exit status is 1.
    const std::string other =
        "EnablePelmoraLight\nSetMatrixPixel\t5\t6\t1\nSetMatrixPixel\t70\t20\t1\n";
    EXPECT_EQ(send("--expect board.png", other), 1);
    const std::string out = output();
    EXPECT_NE(out.find("2 dots differ from board.png"), std::string::npos) << out;
    EXPECT_NE(out.find("  x 70, y 20\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  x 127, y 63\n"), std::string::npos) << out;
    const auto diff = platform::read_png(folder_.path() / "board.diff.png");
    ASSERT_TRUE(diff);
    EXPECT_EQ(at(*diff, 4 * 70 + 2, 4 * 20 + 2), 0xFF0000u);
    // Dot (5, 6) is lit in both, so it is not marked.
    EXPECT_NE(at(*diff, 4 * 5 + 2, 4 * 6 + 2), 0xFF0000u);
}

TEST_F(SnapshotTest, ManyDifferingDotsAreSummedUpAndLeftToThePicture) {
    ASSERT_EQ(send("--png blank.png", "ClearMatrixBoard\n"), 0) << output();
    // A 30 × 10 box at (10, 20) lights 300 dots: x 10..39, y 20..29.
    EXPECT_EQ(send("--expect blank.png", "DrawMatrixBox\t10\t20\t30\t10\t1\n"), 1);
    const std::string out = output();
    EXPECT_NE(out.find("300 dots differ from blank.png, within x 10..39, y 20..29; the first 20:\n"
                       "  x 10, y 20\n"),
              std::string::npos)
        << out;
    // The list runs row by row, so the first 20 are x 10..29 of row 20, leaving 300 − 20 = 280;
    // the line naming the difference picture follows.
    EXPECT_NE(out.find("  x 29, y 20\n  and 280 more\ndifferences shown in blank.diff.png\n"),
              std::string::npos)
        << out;
    // The 21st dot, (30, 20), is only counted, not listed.
    EXPECT_EQ(out.find("x 30, y 20"), std::string::npos) << out;
}

TEST_F(SnapshotTest, ReadsTheBoardAtItsOwnSizeWhateverTheWindowSize) {
    // The reference picture is taken at the window's own size.
    ASSERT_EQ(send("--png blank.png", "SetMatrixPixel\t9\t9\t1\n"), 0) << output();

    // The board drawn the same way, in a window the user has made larger.
    x_session::XSession x;
    ASSERT_TRUE(x.connected());
    // The host is driven line by line here instead of through a script, so the window can be
    // resized while it keeps running.
    const auto child = test_support::start_child(
        {VANTREL_SEND_PATH, "--at", "0", "0", PELMORA_PATH}, folder_.path());
    ASSERT_TRUE(child);
    test_support::OutputLines output(*child);
    // The first output line has to be consumed before replies to "!" commands can be read.
    ASSERT_TRUE(output.next(20s));  // the info line
    child->write("SetMatrixPixel\t9\t9\t1\n");
    child->write("!window\n");
    // "!window" answers with the X window id in decimal; a missing answer becomes 0 and fails the
    // assert.
    const Window w = std::stoul(output.next(20s).value_or("0"));
    ASSERT_NE(w, 0u);
    x.resize(w, 900, 400);
    // Saving only after the server reports the new width makes sure the picture is taken from the
    // enlarged window.
    ASSERT_TRUE(x_session::wait_until([&] { return x.geometry(w).width == 900; }));
    child->write("!png big.png\n");
    child->write("!size\n");
    EXPECT_EQ(output.next(20s).value_or(""), "900\t400") << "the window keeps the user's size";
    const auto blank = platform::read_png(folder_.path() / "blank.png");
    const auto big = platform::read_png(folder_.path() / "big.png");
    ASSERT_TRUE(blank && big);
    EXPECT_EQ(big->width, 513);
    EXPECT_EQ(big->height, 257);
    // Same pixels as the small-window picture: the saved board does not depend on the window size.
    EXPECT_EQ(big->pixels, blank->pixels);
}

// The README's check: a host's session recorded once and its board kept; a later run of the
// host, recorded, played back against that picture.
TEST_F(SnapshotTest, ARecordedSessionIsCheckedAgainstItsPicture) {
    const std::string draws = "WriteMatrixText\t3\t4\tHallo\t1\nDrawMatrixBox\t10\t20\t30\t10\t1\n";
    // The first run only records; the recording is then played back with --png to produce the
    // reference picture.
    ASSERT_EQ(send("", draws, "VANTREL_RECORD=session.rec"), 0) << output();
    ASSERT_EQ(send("--fast --png board.png", read_file(folder_.path() / "session.rec")), 0)
        << output();

    // A second recording of the same draws must play back to the same board.
    ASSERT_EQ(send("", draws, "VANTREL_RECORD=run.rec"), 0) << output();
    EXPECT_EQ(send("--fast --expect board.png", read_file(folder_.path() / "run.rec")), 0)
        << output();

    const std::string changed =
        "WriteMatrixText\t3\t4\tHallo!\t1\nDrawMatrixBox\t10\t20\t30\t10\t1\n";
    ASSERT_EQ(send("", changed, "VANTREL_RECORD=changed.rec"), 0) << output();
    // The "!" after "Hallo" (x 3 + 5 × 6) is a column in the middle of its cell.
    EXPECT_EQ(send("--fast --expect board.png", read_file(folder_.path() / "changed.rec")), 1);
    // The extra dot is reported under board coordinates.
    EXPECT_NE(output().find("  x 35, y 4\n"), std::string::npos) << output();
}

// A session recorded by a host that ends in an orderly way, however that comes, holds every
// call: played back, it draws the board that the host showed.
const std::string kSessionDraws =
    "WriteMatrixText\t3\t4\tHallo\t1\nDrawMatrixBox\t10\t20\t30\t10\t1\n"
    "SetMatrixPixel\t127\t63\t1\n";

TEST_F(SnapshotTest, AHostEndedByASignalLeavesItsWholeRecording) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        // One recording file per signal, so the SIGTERM run cannot read what the SIGINT run left
        // behind.
        const fs::path record = folder_.path() / ("signal-" + std::to_string(signal_number));
        const fs::path live = folder_.path() / "live.png";
        // The picture from a previous iteration is deleted, so the wait below only ends once this
        // host has drawn.
        fs::remove(live);
        // The script stays open: the host is waiting for more when the signal comes.
        const auto host = test_support::start_child(
            {"/usr/bin/env", "VANTREL_RECORD=" + record.string(), VANTREL_SEND_PATH, PELMORA_PATH},
            folder_.path());
        ASSERT_TRUE(host);
        // Standard input is not closed, so the host cannot end on its own; only the signal ends
        // it.
        host->write(kSessionDraws + "!png live.png\n");
        // Waiting until live.png reads as a picture ensures every draw line was handled before the
        // signal is sent.
        ASSERT_TRUE(x_session::wait_until([&] { return bool(platform::read_png(live)); }, 20s));
        ASSERT_EQ(::kill(host->id(), signal_number), 0);
        // The exit status must show the signal ended the process, not an ordinary exit.
        EXPECT_EQ(host->wait_for_exit(20s), 128 + signal_number) << "ended by the signal";
        // If the recording lost its last calls, playback would miss dot (127, 63) and exit with
        // status 1.
        EXPECT_EQ(send("--fast --expect live.png", read_file(record)), 0) << output();
    }
}

TEST_F(SnapshotTest, AnOutsideHostThatReturnsFromMainLeavesItsWholeRecording) {
    // The reference picture is made by vantrel-send itself; the outside host only records.
    ASSERT_EQ(send("--png live.png", kSessionDraws), 0) << output();
    write_file(script_, kSessionDraws);
    const auto host = test_support::start_child(
        {"/bin/sh", "-c",
         "VANTREL_RECORD=outside.rec '" RETURNING_HOST_PATH "' '" PELMORA_PATH "' < '" +
             script_.string() + "'"},
        folder_.path());
    ASSERT_TRUE(host);
    ASSERT_EQ(host->wait_for_exit(30s), 0);
    EXPECT_EQ(send("--fast --expect live.png", read_file(folder_.path() / "outside.rec")), 0)
        << output();
}

TEST_F(SnapshotTest, WithoutADisplayItSaysSo) {
    for (const char* option : {"--png out.png", "--expect board.png"}) {
        // Status 2 means there is no display to draw on, different from 1, which means the
        // pictures differ.
        EXPECT_EQ(send(option, "ClearMatrixBoard\n", "env -u DISPLAY"), 2) << option;
        EXPECT_NE(output().find("there is no X display"), std::string::npos) << output();
        EXPECT_NE(output().find("xvfb-run"), std::string::npos) << output();
    }
    // Without a display no picture is written.
    EXPECT_FALSE(fs::exists(folder_.path() / "out.png"));
}

}  // namespace
