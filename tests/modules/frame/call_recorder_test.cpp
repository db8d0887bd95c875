// Recording a module's calls (VANTREL_RECORD) and playing them back with vantrel-send: the
// built Pelmora.dll driven by vantrel-send as a child process, as a user runs them.
#include "modules/frame/call_recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tests/support/started_child.h"

namespace {

using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;
namespace fs = std::filesystem;

// Card field of every line recorded from Pelmora.dll; the tests compare it as a plain string.
constexpr const char* kLcd = "13516878";

// Runs a shell command line to its end; its exit status.
int run(const std::string& command) {
    // The command goes through /bin/sh so that its redirections and VANTREL_RECORD prefix take
    // effect; -1 means the child could not be started.
    const auto child = test_support::start_child({"/bin/sh", "-c", command});
    if (!child) return -1;
    // A child still running after 60 seconds also gives -1, so a hang fails the caller's
    // exit-status check instead of blocking the test.
    return child->wait_for_exit(std::chrono::seconds(60)).value_or(-1);
}

// Single quotes make the shell take a path with spaces as one word.
std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

// vantrel-send with the module, reading `script`, recording into `record` when given.
int send(const std::string& options, const fs::path& script, const fs::path& record = {},
         const fs::path& output = "/dev/null") {
    std::string command;
    // Prefixing the assignment sets VANTREL_RECORD for this one command only; with an empty
    // `record` the variable is not set at all, so nothing is recorded.
    if (!record.empty()) command += "VANTREL_RECORD=" + quoted(record) + " ";
    // The script arrives on standard input, and both standard output and standard error go to
    // `output`, which by default discards them.
    command += quoted(VANTREL_SEND_PATH) + " " + options + " " + quoted(PELMORA_PATH) + " < " +
               quoted(script) + " > " + quoted(output) + " 2>&1";
    return run(command);
}

// A line that does not parse fails the test but is skipped, so the remaining lines can still be
// compared.
std::vector<vantrel::RecordedLine> recorded_lines(const fs::path& file) {
    std::vector<vantrel::RecordedLine> lines;
    std::istringstream in(read_file(file));
    for (std::string line; std::getline(in, line);) {
        auto r = vantrel::parse_recorded_line(line);
        EXPECT_TRUE(r) << "not a recorded line: " << line;
        if (r) lines.push_back(std::move(*r));
    }
    return lines;
}

// The recorded script lines, leaving out the polls of ready.
std::vector<std::string> calls(const std::vector<vantrel::RecordedLine>& lines) {
    std::vector<std::string> out;
    // Only "!ready" is dropped, because how many polls happen depends on how fast the display
    // window opens.
    for (const auto& r : lines)
        if (r.line != "!ready") out.push_back(r.line);
    return out;
}

// Returns the first record whose line matches, or nullptr; the pointer stays valid only as long as
// `lines` does.
const vantrel::RecordedLine* find(const std::vector<vantrel::RecordedLine>& lines,
                                  const std::string& line) {
    for (const auto& r : lines)
        if (r.line == line) return &r;
    return nullptr;
}

TEST(RecordedLineTest, EscapesReadBackAsTheyWere) {
    // Covers the empty text, TAB-separated fields, single and doubled backslashes, CR and LF,
    // bytes above 0x7F, a literal backslash-t and a trailing backslash; each must read back
    // unchanged.
    const std::vector<std::string> texts = {"",
                                            "WriteMatrixText\t3\t4\tHallo\t1",
                                            "a\\b\\\\c",
                                            "cr\rlf\n",
                                            "\xFC\xE4 \\t literal",
                                            "trailing\\"};
    for (const std::string& text : texts) {
        std::string escaped;
        vantrel::append_escaped(escaped, text);
        // Once escaped, the text holds no TAB, CR or LF, so each call stays on one line of the
        // recording.
        EXPECT_EQ(escaped.find_first_of("\t\r\n"), std::string::npos);
        EXPECT_EQ(vantrel::unescape(escaped), text) << escaped;
    }
}

TEST(RecordedLineTest, ReadsTimeCardAndLine) {
    struct Case {
        const char* line;
        bool recorded;
        long long us;
        const char* card;
        const char* text;
    };
    // The form is "@seconds card text". "@12.000345" gives 12000345 µs, "@1.5" gives 1500000 and
    // "@3" gives 3000000. Text may be empty after the card's space. A line without "@", with an
    // unreadable time or with no card is rejected.
    const Case cases[] = {
        {"@0.000000 13516878 !init", true, 0, kLcd, "!init"},
        {"@12.000345 25B7EFD8 SetLEDState\\t3\\t1", true, 12000345, "25B7EFD8",
         "SetLEDState\t3\t1"},
        {"@1.5 13516878 ", true, 1500000, kLcd, ""},
        {"@3 13516878 !status", true, 3000000, kLcd, "!status"},
        {"!status", false, 0, "", ""},
        {"SetMatrixPixel\t1\t2\t1", false, 0, "", ""},
        {"@x 13516878 !init", false, 0, "", ""},
        {"@1.0", false, 0, "", ""},
    };
    for (const Case& c : cases) {
        const auto r = vantrel::parse_recorded_line(c.line);
        // ASSERT stops this case before `r` would be dereferenced when the parse result differs
        // from what was expected.
        ASSERT_EQ(r.has_value(), c.recorded) << c.line;
        if (!r) continue;
        EXPECT_EQ(r->microseconds, c.us) << c.line;
        EXPECT_EQ(r->card, c.card) << c.line;
        EXPECT_EQ(r->line, c.text) << c.line;
    }
}

TEST(CallRecordingTest, EveryCallOfAHostIsRecordedAsAScriptLine) {
    ScratchFolder folder("record");
    const fs::path script = folder.path() / "script", record = folder.path() / "session.rec";
    // The script is itself escaped: "\\t" in the file becomes TAB, "\\\\" becomes one backslash,
    // and the raw byte 0xFC passes through.
    write_file(script,
               "WriteMatrixText\\t10\\t25\\tsystem \\\\ \xFC\\t1\n!status\n!remove 100 -20\n"
               "!setcommand !odd\\tline\nClearMatrixBoard\n");
    ASSERT_EQ(send("-e", script, record), 0);

    const auto lines = recorded_lines(record);
    // vantrel-send calls init and start 0 0 before the script's own lines; each script line is
    // recorded unescaped.
    const std::vector<std::string> expected = {
        "!init",
        "!start 0 0",
        "WriteMatrixText\t10\t25\tsystem \\ \xFC\t1",
        "!status",
        "!remove 100 -20",
        "!setcommand !odd\tline",
        "ClearMatrixBoard",
    };
    // vantrel-send polls ready while the display comes up; the rest is the script.
    EXPECT_EQ(calls(lines), expected);
    EXPECT_TRUE(find(lines, "!ready"));
    // One module, so every record carries the LCD card.
    for (const auto& r : lines) EXPECT_EQ(r.card, kLcd);
    ASSERT_FALSE(lines.empty());
    // Times are measured from the first call (init), so it is at 0 and no later line goes back in
    // time.
    EXPECT_EQ(lines.front().microseconds, 0);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_GE(lines[i].microseconds, lines[i - 1].microseconds);
    // A command line that starts with "!" goes back through setcommand by name.
    EXPECT_NE(read_file(record).find(" !setcommand !odd\\tline\n"), std::string::npos);

    // A recording file that the module creates gets mode 0600.
    struct stat st {};
    ASSERT_EQ(::stat(record.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(CallRecordingTest, AppendsToWhatTheFileHolds) {
    ScratchFolder folder("record");
    const fs::path script = folder.path() / "script", record = folder.path() / "session.rec";
    write_file(script, "ClearMatrixBoard\n");
    write_file(record, "@0.000000 13516878 !status\n");
    ::chmod(record.c_str(), 0640);
    ASSERT_EQ(send("", script, record), 0);
    ASSERT_EQ(send("", script, record), 0);
    const std::string text = read_file(record);
    // rfind with position 0 checks that the text starts with the line that was there before.
    EXPECT_EQ(text.rfind("@0.000000 13516878 !status\n", 0), 0u);
    const auto lines = recorded_lines(record);
    int inits = 0;
    for (const auto& r : lines) inits += r.line == "!init";
    // The earlier "!status" line is not an init, so two inits mean exactly one per run.
    EXPECT_EQ(inits, 2);
    struct stat st {};
    ASSERT_EQ(::stat(record.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "an existing file keeps its mode";
}

TEST(CallRecordingTest, AFileThatCannotBeOpenedLeavesTheHostUndisturbed) {
    ScratchFolder folder("record");
    const fs::path script = folder.path() / "script", target = folder.path() / "precious";
    write_file(script, "ClearMatrixBoard\n!status\n");
    write_file(target, "keep me\n");
    const fs::path link = folder.path() / "link.rec";
    fs::create_symlink(target, link);
    fs::create_directory(folder.path() / "a-folder");

    // A symbolic link, a folder and a path in a missing folder: none of them can be opened for
    // recording.
    const fs::path places[] = {link, folder.path() / "a-folder",
                               folder.path() / "missing" / "session.rec"};
    for (const fs::path& place : places) {
        const fs::path output = folder.path() / "output";
        EXPECT_EQ(send("", script, place, output), 0) << place;
        // The host still gets the module's answer to "!status".
        EXPECT_NE(read_file(output).find("is runing ..."), std::string::npos) << place;
    }
    EXPECT_EQ(read_file(target), "keep me\n") << "never written through a symbolic link";
    EXPECT_TRUE(fs::is_symlink(link));
    // The missing folder is not created to hold the recording.
    EXPECT_FALSE(fs::exists(folder.path() / "missing"));
}

// A recording of a host that drives both boards, with pauses; its replay into Pelmora.dll,
// itself recorded, shows what was played and when.
class ReplayTest : public ::testing::Test {
  protected:
    // Two cards, each with its own init and start. The LED card has one call at 0.1 s; the LCD
    // card has a text at 0.1 s, "!status" at 0.5 s and "!move" at 0.9 s. "ab\\\\c" in the file
    // reads back as "ab\c".
    ReplayTest() : folder_("replay") {
        write_file(recording_,
                   "@0.000000 13516878 !init\n"
                   "@0.000000 25B7EFD8 !init\n"
                   "@0.000100 13516878 !start 20 30\n"
                   "@0.000200 25B7EFD8 !start 600 30\n"
                   "@0.100000 25B7EFD8 SetLEDState\\t3\\t1\n"
                   "@0.100000 13516878 WriteMatrixText\\t3\\t4\\tab\\\\c\\t1\n"
                   "@0.500000 13516878 !status\n"
                   "@0.900000 13516878 !move\n");
    }

    // The replay's own recording, keyed by line.
    std::vector<vantrel::RecordedLine> replay(const std::string& options) {
        // Each replay records into a new file (again1, again2, …) so runs do not append to one
        // another.
        const fs::path again = folder_.path() / ("again" + std::to_string(++runs_));
        EXPECT_EQ(send(options, recording_, again, output_), 0) << read_file(output_);
        return recorded_lines(again);
    }

    // -1 when the line is missing, after the test has already been failed.
    long long at_us(const std::vector<vantrel::RecordedLine>& lines, const char* line) {
        const auto* found = find(lines, line);
        EXPECT_TRUE(found) << line;
        return found ? found->microseconds : -1;
    }

    long long gap_us(const std::vector<vantrel::RecordedLine>& lines, const char* from,
                     const char* to) {
        // Time from `from` to `to` in microseconds, or -1 if either line is missing.
        const auto *a = find(lines, from), *b = find(lines, to);
        EXPECT_TRUE(a && b) << from << " / " << to;
        return a && b ? b->microseconds - a->microseconds : -1;
    }

    ScratchFolder folder_;
    const fs::path recording_ = folder_.path() / "session.rec";
    const fs::path output_ = folder_.path() / "output";
    int runs_ = 0;
};

TEST_F(ReplayTest, PlaysTheModulesOwnLinesWithTheirPauses) {
    const auto lines = replay("");
    // vantrel-send reads the card (init) before it plays; the recording carries its own start.
    const std::vector<std::string> expected = {
        "!init", "!init", "!start 20 30", "WriteMatrixText\t3\t4\tab\\c\t1", "!status", "!move"};
    // Only the LCD card's lines are played: two inits (the player's and the recorded one), then
    // its start, text, status and move.
    EXPECT_EQ(calls(lines), expected);
    EXPECT_FALSE(find(lines, "SetLEDState\t3\t1")) << "the LED board's lines are not played";
    // Each line comes at its recorded time from the first line, never before it. The replay's
    // own clock starts at its init, a moment after the player's.
    constexpr long long kInitAfterPlayerUs = 20'000;
    // "!status" was recorded at 500000 µs; the replay's clock may start up to 20000 µs after the
    // player's, so the status call must come at 480000 µs or later.
    EXPECT_GE(at_us(lines, "!status"), 500'000 - kInitAfterPlayerUs);
    EXPECT_GE(at_us(lines, "!move"), 900'000 - kInitAfterPlayerUs);
    // The answers went to the recorded host; the playback prints none of them.
    EXPECT_EQ(read_file(output_), "");
}

TEST_F(ReplayTest, FastPlaysWithoutThePauses) {
    const auto lines = replay("--fast");
    // --fast still plays the same six calls.
    EXPECT_EQ(calls(lines).size(), 6u);
    // "!move" was recorded 800000 µs after the text; played without pauses, the gap must stay
    // under 400000.
    EXPECT_LT(gap_us(lines, "WriteMatrixText\t3\t4\tab\\c\t1", "!move"), 400'000);
}

}  // namespace
