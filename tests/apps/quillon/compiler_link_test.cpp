// The compiler link against real child processes: scripted programs that play a compiler.
#include "apps/quillon/compiler_link.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <deque>
#include <thread>

#include "apps/quillon/answer_reader.h"
#include "apps/quillon/compiler_answers.h"
#include "platform/os/held_file.h"
#include "tests/apps/quillon/link_fixture.h"
#include "tests/apps/quillon/test_environment.h"

using namespace std::chrono_literals;
using quillon::BoxKind;
using quillon::CompilerLink;
using quillon_test::Event;
using quillon_test::RecordedEvents;
using quillon_test::ScratchFolder;

namespace {

const std::string kHandshake = "say PureBasic\\t4.00\\tPureBasic v4.00 (Linux)\\nREADY\\n\n";
// Kept as a std::string so tests can join it with other text, as the silent-compiler box does.
const std::string kStartError(quillon::kStartError);

class CompilerLinkTest : public ::testing::Test {
  protected:
    ScratchFolder folder_{"link"};
    RecordedEvents events_;
    // Every wait for the compiler's answers on this link gives up after 400 ms. This bounds the
    // silent-compiler test, and the split-line test relies on it.
    CompilerLink link_{events_, 400ms};

    std::string program(const std::filesystem::path& name, const std::string& script) {
        return quillon_test::scripted(folder_, name, script);
    }
    // Whether a program that holds `name` in the folder (its script's "hold") has ended.
    bool released(const std::string& name) const {
        // Taking the file and getting a writable hold counts as released, so this is true once the
        // holding program has ended.
        return platform::HeldFile::take((folder_.path() / name).string()).writable();
    }
    bool wait_released(const std::string& name) const {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!released(name) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(2ms);
        // Checked once more after the loop, so the result is the state at the deadline rather than
        // the reason the loop stopped.
        return released(name);
    }

    // Polls until `count` events arrived (a pass with nothing waiting handles nothing).
    void poll_until(size_t count, std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (events_.events.size() < count && std::chrono::steady_clock::now() < end) {
            // A pass handles at most one waiting line, so the loop keeps polling until the
            // expected number of events has arrived or the limit runs out.
            link_.poll();
            std::this_thread::sleep_for(2ms);
        }
    }
    // Waits until the compiler has made the marker file, which its script does only after
    // its "say" lines have written their answers into the pipe.
    void wait_written(const std::string& marker) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!std::filesystem::exists(folder_.path() / marker) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        // As an ASSERT in a void helper, a failure returns only from this helper; the calling test
        // keeps running.
        ASSERT_TRUE(std::filesystem::exists(folder_.path() / marker)) << "no " << marker;
    }
};

}  // namespace

// No poll is needed here: start itself reads the handshake, so the title event is already recorded
// when it returns. The script echoes its arguments and working directory into the third field. The
// expected title therefore shows that the child got /STANDBY and ran in the compiler's own folder.
TEST_F(CompilerLinkTest, HandshakeSetsTitleFromField3InTheCompilersFolder) {
    const std::string compiler =
        program("pbcompiler.exe", "say PB\\t4\\t{args}{cwd}\\r\\nREADY\\r\\n\ndrain\n");
    link_.start(compiler);
    EXPECT_EQ(events_.take(),
              (std::vector<Event>{{"title", "/STANDBY|" + folder_.path().string()}}));
    EXPECT_TRUE(link_.alive());
}

// A path with a blank is wrapped in quotes, and a path that is already quoted is not quoted twice.
// With a leading quote, the program is the text up to the closing quote or "|" and the rest is
// dropped. The working directory is that program's folder, with its trailing separator.
TEST_F(CompilerLinkTest, CommandLineText) {
    EXPECT_EQ(quillon::compiler_command_line("/a b/pbcompiler.exe"),
              "\"/a b/pbcompiler.exe\" /STANDBY");
    EXPECT_EQ(quillon::compiler_command_line("\"/x/pbc\""), "\"/x/pbc\" /STANDBY");
    const platform::Command quoted = quillon::compiler_command("\"/opt/pb/pbcompiler|junk");
    EXPECT_EQ(quoted.program, quillon_test::native("/opt/pb/pbcompiler"));
    EXPECT_EQ(quoted.arguments, std::vector<std::string>{"/STANDBY"});
    EXPECT_EQ(quoted.working_directory, quillon_test::native("/opt/pb/"));
    EXPECT_EQ(quillon::compiler_command("pbcompiler").working_directory, "")
        << "no folder: the IDE's current directory";
}

// Each case fails the handshake in a different way, and each still sends a title event before the
// error box. A process that exits at once and a two-field banner both give an empty title. A READY
// line with a trailing blank keeps the title from its banner but is not accepted as READY.
TEST_F(CompilerLinkTest, HandshakeFailures) {
    const struct {
        const char* name;
        std::string body;
        std::vector<Event> expected;
    } cases[] = {
        {"dies at once",
         "exit 0\n",
         {{"title", ""}, {"box", kStartError, "Fehler", BoxKind::Error}}},
        {"two-field banner, no READY",
         "say PB\\tv4\\nready\\n\ndrain\n",
         {{"title", ""}, {"box", kStartError, "Fehler", BoxKind::Error}}},
        {"READY with trailing blank",
         "say a\\tb\\tTitle\\nREADY \\n\ndrain\n",
         {{"title", "Title"}, {"box", kStartError, "Fehler", BoxKind::Error}}},
    };
    for (const auto& c : cases) {
        RecordedEvents events;
        // Each case gets its own link, with a 2 s wait, so one case's events and process cannot
        // leak into the next.
        CompilerLink link(events, 2s);
        link.start(program("c.exe", c.body));
        EXPECT_EQ(events.take(), c.expected) << c.name;
        // A failed handshake reports an error but leaves the started process attached to the link.
        EXPECT_TRUE(link.has_process()) << c.name << ": the process stays";
    }
}

// The preferences file keeps the compiler's path in Windows-1252; the compiler is found in a
// folder whose name has a letter outside ASCII ("ü", one byte there) on every system.
TEST_F(CompilerLinkTest, CompilerInAFolderNamedWithALetterOutsideAscii) {
    // The script is written under the UTF-8 folder name, while the link is given the same path
    // with "ü" as its single Windows-1252 byte. The title "Found" proves the link turned that byte
    // into the real folder name.
    program(std::filesystem::path(u8"M\u00fcller") / "pbcompiler.exe",
            "say PB\\t4\\tFound\\nREADY\\n\ndrain\n");
    const std::string cp1252_path =
        folder_.path().string() + quillon_test::native("/M\xFCller/pbcompiler.exe");
    link_.start(cp1252_path);
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"title", "Found"}}));
    EXPECT_TRUE(link_.alive());
}

// When the program cannot be started, there is no title event, only the start error box. There is
// no process either, so poll and send_line do nothing and record nothing.
TEST_F(CompilerLinkTest, CompilerThatCannotBeStarted) {
    link_.start((folder_.path() / "absent.exe").string());
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"box", kStartError, "Fehler", BoxKind::Error}}));
    EXPECT_FALSE(link_.has_process());
    EXPECT_FALSE(link_.alive());
    link_.poll();  // nothing to poll without a process
    link_.send_line("SOURCE\tx");
    EXPECT_TRUE(events_.events.empty());
}

TEST_F(CompilerLinkTest, CompilerThatNeverAnswersGivesUpAfterTheTimeOut) {
    // The box for a compiler that never says READY joins the start error and the silent-compiler
    // text with CR LF.
    const std::string silent_box = kStartError + "\r\n" + std::string(quillon::kSilentCompiler);
    const auto begin = std::chrono::steady_clock::now();
    link_.start(program("silent.exe", "sleep 5000\n"));
    // The script sleeps 5 s, so returning sooner shows that start gave up after the link's 400 ms
    // wait rather than waiting for the child.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    EXPECT_EQ(events_.take(),
              (std::vector<Event>{{"title", ""}, {"box", silent_box, "Fehler", BoxKind::Error}}));

    // A banner without READY still sets the title from its third field before the silence error.
    link_.start(program("banner-only.exe", "say a\\tb\\tT\\n\nsleep 5000\n"));
    EXPECT_EQ(events_.take(),
              (std::vector<Event>{{"title", "T"}, {"box", silent_box, "Fehler", BoxKind::Error}}));
    // After two failed starts, restart still brings up a working compiler.
    link_.restart(program("ok.exe", kHandshake + "drain\n"));
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"title", "PureBasic v4.00 (Linux)"}}));
}

// Ten answer lines show the dispatch rules. A missing field leaves a trailing TAB in the status
// text ("only\t"), and OUTPUT keeps only two fields. MESSAGE is an Information box, and any
// unknown word, including a lowercase "error", is a Plain box. SUCCESS gives both a status and a
// compiled event.
TEST_F(CompilerLinkTest, EveryAnswerKeywordOneLinePerPass) {
    link_.start(program("answers.exe", kHandshake + "say ERROR\\n\n"
                                                    "say ERROR\\tA\\tB\\n\n"
                                                    "say PROGRESS\\tonly\\n\n"
                                                    "say PROGRESS\\tLine 3\\t50%\\n\n"
                                                    "say OUTPUT\\tx\\ty\\tz\\n\n"
                                                    "say \\tignored\\tline\\n\n"
                                                    "say MESSAGE\\tWarnung\\n\n"
                                                    "say WHAT\\tone\\ttwo\\n\n"
                                                    "say error\\tlower\\n\n"
                                                    "say SUCCESS\\n\n"
                                                    "touch written\ndrain\n"));
    // Drops the handshake's title event.
    events_.take();
    // The marker is made only after all ten lines are written, so every poll below has a line
    // waiting and the per-pass counts are exact.
    wait_written("written");
    std::vector<Event> expected = {
        {"box", "", "Fehler", BoxKind::Error},
        {"box", "\r\nA\r\nB", "Fehler", BoxKind::Error},
        {"status", "only\t"},
        {"status", "Line 3\t50%"},
        {"status", "x\ty"},
        {"box", "\r\nWarnung", "Info", BoxKind::Information},
        {"box", "\r\nWHAT\r\none\r\ntwo", "Info", BoxKind::Plain},
        {"box", "\r\nerror\r\nlower", "Info", BoxKind::Plain},
        {"status", std::string(quillon::kSuccessStatus)},
        {"compiled", ""},
    };
    // Ten lines, each handled in a pass of its own; the TAB line does nothing.
    std::vector<Event> seen;
    for (int pass = 0; pass < 10; ++pass) {
        link_.poll();
        std::vector<Event> now = events_.take();
        // Pass 5 is the line that starts with a TAB and gives nothing; pass 9 is SUCCESS, which
        // gives two events.
        EXPECT_EQ(now.size(), pass == 9 ? 2u : pass == 5 ? 0u : 1u) << "pass " << pass;
        seen.insert(seen.end(), now.begin(), now.end());
    }
    EXPECT_EQ(seen, expected);
    link_.poll();
    EXPECT_TRUE(events_.events.empty()) << "nothing left to handle";
}

// All three lines arrive in one write, yet each poll still takes only the first waiting one.
TEST_F(CompilerLinkTest, ThreeWaitingLinesInThreePasses) {
    link_.start(program("three.exe", kHandshake +
                                         "say PROGRESS\\t1\\nPROGRESS\\t2\\nPROGRESS\\t3\\n\n"
                                         "touch written\ndrain\n"));
    events_.take();
    wait_written("written");
    for (const char* expected : {"1\t", "2\t", "3\t"}) {
        link_.poll();
        EXPECT_EQ(events_.take(), (std::vector<Event>{{"status", expected}}));
    }
}

// The lines end with a lone CR, LF, and CR LF. The last CR LF is split across writes 300 ms apart.
// The expected five statuses, with no empty line between d and e, show that the late LF closes the
// CR line and does not form an empty line of its own.
TEST_F(CompilerLinkTest, LineEndsCrLfAndCrLfSplitAcrossWrites) {
    link_.start(program("ends.exe", kHandshake + "say PROGRESS\\ta\\r\n"
                                                 "say PROGRESS\\tb\\n\n"
                                                 "say PROGRESS\\tc\\r\\n\n"
                                                 "say PROGRESS\\td\\r\nsleep 300\n"
                                                 "say \\nPROGRESS\\te\\n\n"
                                                 "drain\n"));
    events_.take();
    poll_until(5);
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"status", "a\t"},
                                                  {"status", "b\t"},
                                                  {"status", "c\t"},
                                                  {"status", "d\t"},
                                                  {"status", "e\t"}}));
}

// The first message is written as a prefix, 100000 bytes of "x", and then its LF. This checks that
// a line far longer than one read comes back whole.
TEST_F(CompilerLinkTest, LongLineAndIncompleteLineCompletedLater) {
    link_.start(program("long.exe", kHandshake +
                                        "say MESSAGE\\t\nfill 100000 x\nsay \\n\n"
                                        "say PROGRESS\\tpart\nsleep 1000\nsay ial\\tdone\\n\n"
                                        "drain\n"));
    events_.take();
    poll_until(1);
    ASSERT_EQ(events_.events.size(), 1u);
    // MESSAGE prefixes its one field with CR LF, hence the expected text.
    EXPECT_EQ(events_.events[0].text, "\r\n" + std::string(100000, 'x'));
    events_.take();
    // The second line arrives in two parts a second apart; the 400 ms wait gives up first and
    // the bytes so far wait for the rest.
    poll_until(1, 400ms);
    // This poll also ends without a complete line; the bytes kept from before must still join the
    // rest once it arrives.
    link_.poll();
    poll_until(1);
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"status", "partial\tdone"}}));
}

TEST_F(CompilerLinkTest, RequestLinesReachTheCompilerWithLfOnly) {
    // The compiler echoes each line it reads back as a message, with its bytes in hex.
    link_.start(program("echo.exe", kHandshake + "echo-hex\n"));
    events_.take();
    link_.send_line("SOURCE\t/x.pb");
    poll_until(1);
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"box", "\r\n534f55524345092f782e7062", "Info",
                                                   BoxKind::Information}}));
}

TEST_F(CompilerLinkTest, AliveWhileAnswersWaitAfterTheEnd) {
    // The script holds the lock while it runs and ends right after its last answer, without
    // reading any input.
    link_.start(
        program("ends.exe", "hold running.lock\n" + kHandshake + "say PROGRESS\\tlast\\n\n"));
    events_.take();
    // Once the compiler has ended (not yet collected, or gone: its held file is free) its last
    // line still waits, so it counts as alive.
    ASSERT_TRUE(wait_released("running.lock")) << "the compiler did not end";
    // The process is gone, but an unread line keeps the link counting as alive.
    EXPECT_TRUE(link_.alive());
    link_.poll();
    EXPECT_EQ(events_.take(), (std::vector<Event>{{"status", "last\t"}}));
    // Once the last waiting line is handled and the process has ended, the link is no longer
    // alive.
    EXPECT_FALSE(link_.alive());
    link_.send_line("SOURCE\tx");  // writing to a dead compiler is ignored, not fatal
    EXPECT_FALSE(link_.alive());
}

TEST_F(CompilerLinkTest, RestartEndsTheOldProcessAndStartsANewOne) {
    // The compiler does not read its input: only being ended ends it.
    const std::string compiler =
        program("pid.exe", "hold running-{pid}.lock\nsay a\\tb\\t{pid}\\nREADY\\n\nsleep 30000\n");
    link_.start(compiler);
    const std::vector<Event> first = events_.take();
    ASSERT_EQ(first.size(), 1u);
    const std::string old_lock = "running-" + first[0].text + ".lock";
    EXPECT_FALSE(released(old_lock)) << "the first compiler runs";
    link_.restart(compiler);
    const std::vector<Event> second = events_.take();
    ASSERT_EQ(second.size(), 1u);
    // A different id in the title shows that a new process answered the handshake.
    EXPECT_NE(second[0].text, first[0].text);
    EXPECT_TRUE(wait_released(old_lock)) << "the old compiler is gone";
#ifndef _WIN32
    // A signal-0 kill still succeeds on a zombie, so a failure here means the old child was both
    // ended and reaped.
    EXPECT_NE(::kill(std::stoi(first[0].text), 0), 0) << "and collected";
#endif
    EXPECT_TRUE(link_.alive());
}

// The reader over a scripted byte source: chunks split anywhere.
namespace {
// Each chunk of the queue is handed out across one or more reads. This lets a test decide exactly
// where the stream splits and when "nothing yet" happens.
class ScriptedSource : public quillon::ByteSource {
  public:
    explicit ScriptedSource(std::deque<std::string> chunks) : chunks_(std::move(chunks)) {}
    // Only the front chunk counts as waiting; later chunks stay hidden until it is used up.
    size_t bytes_waiting() override { return chunks_.empty() ? 0 : chunks_.front().size(); }
    // The timeout is ignored: an empty chunk fakes a timed-out read by returning -1 once. A fully
    // used queue returns 0, meaning the stream has ended.
    long read_some(char* buffer, size_t size, std::chrono::milliseconds) override {
        if (chunks_.empty()) return 0;
        std::string& chunk = chunks_.front();
        if (chunk.empty()) {  // an empty chunk stands for "nothing yet"
            chunks_.pop_front();
            return -1;
        }
        // A chunk larger than the buffer is split, and its rest stays at the front for the next
        // read.
        const size_t n = std::min(size, chunk.size());
        std::copy_n(chunk.data(), n, buffer);
        chunk.erase(0, n);
        if (chunk.empty()) chunks_.pop_front();
        return static_cast<long>(n);
    }
    std::deque<std::string> chunks_;
};
}  // namespace

TEST(AnswerReader, ChunksSplitAnywhere) {
    const std::string stream = "A\r\nB\rC\nD\r\r\nE";
    // The cut runs from 0 to the full length. At the two ends one chunk is empty, which gives one
    // timed-out read at the start or just before the end.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        ScriptedSource source({stream.substr(0, cut), stream.substr(cut)});
        quillon::AnswerReader reader;
        std::vector<std::string> lines;
        for (;;) {
            auto r = reader.read_line(source, 0ms);
            // A timed-out read delivers no line, so it is retried.
            if (r.outcome == quillon::AnswerReader::Outcome::TimedOut) continue;
            lines.push_back(r.line);
            // The end result still carries the unfinished last line "E", which is kept before
            // leaving. "D\r\r\n" must give "D" and then one empty line.
            if (r.outcome == quillon::AnswerReader::Outcome::Ended) break;
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"A", "B", "C", "D", "", "E"})) << "cut " << cut;
    }
}

TEST(AnswerReader, LoneCrThenLfLaterIsNotAnEmptyLine) {
    ScriptedSource source({"X\r", "", "\nY\n"});
    quillon::AnswerReader reader;
    EXPECT_EQ(reader.read_line(source, 0ms).line, "X");
    // The empty chunk at the front reports nothing waiting.
    EXPECT_EQ(reader.bytes_waiting(source), 0u) << "nothing there yet";
    source.chunks_.pop_front();
    // "\nY\n" holds 3 bytes, but the reader reports 2. Its leading LF closes the earlier CR and is
    // not counted as data.
    EXPECT_EQ(reader.bytes_waiting(source), 2u) << "the LF of CR LF is not waiting";
    EXPECT_EQ(reader.read_line(source, 0ms).line, "Y");
}

// Each field after the keyword is added to a box text behind CR LF, so "ERROR\t\t" keeps its two
// empty fields as "\r\n\r\n". SUCCESS ignores its fields and uses the fixed success text. An empty
// first field means nothing is done. Keywords match only in upper case, so "Success" becomes a
// Plain Info box.
TEST(AnswerDispatch, Table) {
    using K = quillon::AnswerAction::Kind;
    const struct {
        const char* line;
        K kind;
        const char* caption;
        const char* text;
        BoxKind box;
    } cases[] = {
        {"ERROR", K::Box, "Fehler", "", BoxKind::Error},
        {"ERROR\tA\tB", K::Box, "Fehler", "\r\nA\r\nB", BoxKind::Error},
        {"ERROR\t\t", K::Box, "Fehler", "\r\n\r\n", BoxKind::Error},
        {"MESSAGE\tm", K::Box, "Info", "\r\nm", BoxKind::Information},
        {"PROGRESS", K::StatusText, "", "\t", BoxKind::Plain},
        {"OUTPUT\ta\tb", K::StatusText, "", "a\tb", BoxKind::Plain},
        {"SUCCESS\tx", K::Succeeded, "", "Kompilierung erfolgreich abgeschlossen ...",
         BoxKind::Plain},
        {"\tERROR", K::Nothing, "", "", BoxKind::Plain},
        {"Success", K::Box, "Info", "\r\nSuccess", BoxKind::Plain},
        {"X\tY\tZ", K::Box, "Info", "\r\nX\r\nY\r\nZ", BoxKind::Plain},
    };
    for (const auto& c : cases) {
        const quillon::AnswerAction a = quillon::interpret_answer(c.line);
        EXPECT_EQ(a.kind, c.kind) << c.line;
        EXPECT_EQ(a.caption, c.caption) << c.line;
        EXPECT_EQ(a.text, c.text) << c.line;
        // The box kind is compared only for box actions; for other kinds it is not checked.
        if (a.kind == K::Box) {
            EXPECT_EQ(a.box, c.box) << c.line;
        }
    }
}
